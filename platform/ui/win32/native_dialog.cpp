/*
 * Builds the program's dialogs as real Win32 dialog windows and carries their messages to the back
 * end's Events receiver. A DialogSpec is written out as an in-memory extended dialog template. The
 * dialog is created hidden and centred, then tagged with two window properties: one marking our
 * top-level dialogs, one holding the adapter's cookie on the dialog and on each control.
 * DialogProc looks the cookie up on every message and turns colour requests, system commands,
 * closing, clicks, minimised painting and queries into Events calls. The setters below are thin
 * calls made by the adapter.
 */
#include "platform/ui/win32/native_internal.h"

#include <commctrl.h>

namespace ui::win32::native {
namespace {

constexpr const wchar_t* kCookieProperty = L"CameraUpdater.Cookie";
constexpr const wchar_t* kDialogProperty = L"CameraUpdater.Dialog";

// An extended dialog template in memory, as the platform's dialog manager reads it.
class TemplateWriter {
public:
    // Appends the low 16 bits of `v`, low byte first; higher bits are dropped, so a coordinate of
    // -5 is written as 0xFFFB.
    void Word(uint32_t v) {
        m_bytes.push_back(static_cast<BYTE>(v));
        m_bytes.push_back(static_cast<BYTE>(v >> 8));
    }
    void Dword(uint32_t v) {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void Byte(uint32_t v) { m_bytes.push_back(static_cast<BYTE>(v)); }
    void String(const std::wstring& s) {
        for (wchar_t c : s) Word(static_cast<uint16_t>(c));
        Word(0);
    }
    // Each control entry of an extended template must start on a four-byte boundary, so this pads
    // with zero bytes until the size is a multiple of four.
    void AlignDword() {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
    }
    const std::vector<BYTE>& Bytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Writes the extended dialog template in its fixed order: header, caption, an optional font block,
// then one entry per control. Counts and coordinates become 16-bit fields, so their values must
// fit in 16 bits.
std::vector<BYTE> DialogTemplateBytes(const DialogSpec& spec) {
    TemplateWriter w;
    w.Word(1);      // version
    w.Word(0xFFFF); // extended template
    w.Dword(0);     // help id
    w.Dword(spec.exStyle);
    w.Dword(spec.style & ~WS_VISIBLE); // shown when the framework shows it
    w.Word(static_cast<uint32_t>(spec.controls.size()));
    w.Word(static_cast<uint16_t>(spec.x));
    w.Word(static_cast<uint16_t>(spec.y));
    w.Word(static_cast<uint16_t>(spec.cx));
    w.Word(static_cast<uint16_t>(spec.cy));
    w.Word(0); // no menu
    w.Word(0); // the dialog class
    w.String(spec.caption);
    // The font block is present only when the style asks for a font; writing it otherwise would
    // misplace every control entry after it.
    if (spec.style & (DS_SETFONT | DS_SHELLFONT)) {
        w.Word(static_cast<uint32_t>(spec.fontPoints));
        w.Word(static_cast<uint32_t>(spec.fontWeight));
        w.Byte(spec.fontItalic ? 1 : 0);
        w.Byte(static_cast<uint32_t>(spec.fontCharset));
        w.String(spec.fontFace);
    }
    for (const ControlSpec& c : spec.controls) {
        w.AlignDword();
        w.Dword(0); // help id
        w.Dword(c.exStyle);
        w.Dword(c.style);
        w.Word(static_cast<uint16_t>(c.x));
        w.Word(static_cast<uint16_t>(c.y));
        w.Word(static_cast<uint16_t>(c.cx));
        w.Word(static_cast<uint16_t>(c.cy));
        w.Dword(static_cast<uint32_t>(c.id));
        w.String(c.className);
        w.String(c.text);
        w.Word(0); // no creation data
    }
    return w.Bytes();
}

// Centres over the owner when it is visible and not minimised, else over the work area. With an
// area from 0 to 1920 pixels and a 400-pixel-wide dialog, the left edge lands at (1920 - 400) / 2
// = 760.
void CentreOver(HWND dialog, HWND owner) {
    RECT area{};
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT r{};
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR Answer(HWND dialog, LRESULT result) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

// The low four bits of a command are masked off before comparing, so SC_CLOSE with extra bits
// still counts as closing. Ids below SC_SIZE are the program's appended menu entries and pass
// unmasked.
bool PassedToFramework(WPARAM command) {
    // The program's own entries and the commands the dialog decides on; moving and the
    // keyboard menu stay with the system.
    const WPARAM id = command & 0xFFF0;
    return command < SC_SIZE || id == SC_CLOSE || id == SC_MINIMIZE || id == SC_RESTORE;
}

// Asks the framework what the minimised dialog shows, then draws it within one BeginPaint/EndPaint
// pair; icons that cannot be built are skipped.
INT_PTR PaintIconic(HWND dialog, Cookie cookie) {
    const IconicPaint paint = CurrentEvents()->PaintIconic(cookie);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    if (paint.eraseBackground)
        DefWindowProcW(dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int size = GetSystemMetrics(SM_CXICON);
    for (const IconicPaint::Placed& placed : paint.icons)
        if (HICON icon = IconFor(placed.icon, size)) DrawIcon(dc, placed.x, placed.y, icon);
    EndPaint(dialog, &ps);
    return TRUE;
}

INT_PTR ColourAnswer(HWND asking, HDC dc) {
    const Colours c = CurrentEvents()->ColoursFor(CookieOf(asking));
    // FALSE makes the dialog manager fall back to the system's colours. A returned brush comes
    // from the BrushFor cache and lives until Stop, so the paint does not delete it.
    if (!c.custom) return FALSE;
    SetTextColor(dc, c.text);
    SetBkMode(dc, c.bkMode);
    SetBkColor(dc, c.background);
    return reinterpret_cast<INT_PTR>(BrushFor(c.brushKey, c.brushColour));
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing of ours is touched once the report returns: the framework may have destroyed the
    // dialog meanwhile.
    Cookie cookie = CookieOf(dialog);
    // Messages that arrive before the cookie is set, after DestroyDialogWindow removed it, or with
    // no receiver started get the default handling.
    if (!cookie || !CurrentEvents()) return FALSE;
    Events& events = *CurrentEvents();
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return ColourAnswer(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
    case WM_SYSCOMMAND:
        if (!PassedToFramework(wParam)) return FALSE;
        events.Received(cookie, Input::SystemCommand, wParam);
        return TRUE;
    // Closing becomes the SC_CLOSE command, so the framework decides whether the dialog goes; TRUE
    // keeps the default handling away from it.
    case WM_CLOSE:
        events.Received(cookie, Input::SystemCommand, SC_CLOSE);
        return TRUE;
    case WM_COMMAND:
        // Only button clicks from controls that carry a cookie reach the framework, with the
        // control id taken from the low word; every WM_COMMAND counts as handled.
        if (HIWORD(wParam) == BN_CLICKED && lParam)
            if (Cookie control = CookieOf(reinterpret_cast<HWND>(lParam)))
                events.Received(control, Input::Clicked, LOWORD(wParam));
        return TRUE;
    case WM_PAINT:
        return IsIconic(dialog) ? PaintIconic(dialog, cookie) : FALSE;
    case WM_QUERYDRAGICON:
        return Answer(dialog, reinterpret_cast<LRESULT>(
                                  IconFor(events.DragIcon(cookie), GetSystemMetrics(SM_CXICON))));
    case WM_DEVICECHANGE:
        return Answer(dialog, events.DeviceChange(cookie, wParam, lParam));
    default:
        return FALSE;
    }
}

} // namespace

Cookie CookieOf(HWND window) {
    return window ? GetPropW(window, kCookieProperty) : nullptr;
}

HWND OurDialogOf(HWND window) {
    HWND root = window ? GetAncestor(window, GA_ROOT) : nullptr;
    return root && GetPropW(root, kDialogProperty) ? root : nullptr;
}

// The window comes up hidden because the template strips WS_VISIBLE. On failure null is returned
// and `controls` is left empty.
Handle CreateDialogWindow(const DialogSpec& spec, Handle owner, Cookie dialog,
                          const std::vector<Cookie>& controlCookies,
                          std::vector<Handle>& controls) {
    controls.clear();
    const std::vector<BYTE> bytes = DialogTemplateBytes(spec);
    // The cookie is set before the first message the dialog gets after creation.
    HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                             static_cast<HWND>(owner), DialogProc, 0);
    if (!window) return nullptr;
    SetPropW(window, kDialogProperty, window);
    SetPropW(window, kCookieProperty, dialog);
    // Dialog controls are made in template order, which is their order among the siblings.
    HWND child = GetWindow(window, GW_CHILD);
    for (size_t i = 0; i < spec.controls.size(); ++i) {
        // One entry is pushed per template control, null once the child chain runs out, so indexes
        // in `controls` always match spec.controls. Controls past the end of controlCookies get no
        // cookie and report nothing.
        controls.push_back(child);
        if (child) {
            if (i < controlCookies.size()) SetPropW(child, kCookieProperty, controlCookies[i]);
            child = GetWindow(child, GW_HWNDNEXT);
        }
    }
    CentreOver(window, static_cast<HWND>(owner));
    return window;
}

// Cookies and the marker are removed before DestroyWindow, so messages sent during destruction
// find no cookie; a handle that is no longer a window is ignored.
void DestroyDialogWindow(Handle dialog) {
    HWND window = static_cast<HWND>(dialog);
    if (!IsWindow(window)) return;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        RemovePropW(child, kCookieProperty);
    RemovePropW(window, kCookieProperty);
    RemovePropW(window, kDialogProperty);
    DestroyWindow(window);
}

void ClientSize(Handle window, int& width, int& height) {
    RECT r{};
    GetClientRect(static_cast<HWND>(window), &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void SetText(Handle window, const std::wstring& text) {
    SetWindowTextW(static_cast<HWND>(window), text.c_str());
}

void SetVisible(Handle window, bool visible) {
    ShowWindow(static_cast<HWND>(window), visible ? SW_SHOW : SW_HIDE);
}

void SetIconic(Handle dialog, bool iconic) {
    HWND window = static_cast<HWND>(dialog);
    if ((IsIconic(window) != FALSE) != iconic)
        ShowWindow(window, iconic ? SW_MINIMIZE : SW_RESTORE);
}

void SetEnabled(Handle window, bool enabled) {
    HWND w = static_cast<HWND>(window);
    EnableWindow(w, enabled ? TRUE : FALSE);
    // A box or an owned dialog that closed while its owner was still disabled could not hand the
    // activation back: the owner takes it when it is enabled again.
    if (!enabled || (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) || !IsWindowVisible(w)) return;
    HWND active = GetActiveWindow();
    if (!active || !IsWindowVisible(active)) SetActiveWindow(w);
}

// PBM_SETRANGE carries each bound in 16 bits, so `low` and `high` must lie in 0..65535; other
// values are cut to their low 16 bits.
void SetProgressRange(Handle bar, int low, int high) {
    SendMessageW(static_cast<HWND>(bar), PBM_SETRANGE, 0,
                 MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high)));
}

void SetProgressPosition(Handle bar, int position) {
    SendMessageW(static_cast<HWND>(bar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// With a key, the font comes from the FontFor cache, sized for the parent dialog; without one, the
// control gets the dialog's own font back. TRUE makes the control redraw.
void SetFont(Handle control, const Font& font) {
    HWND window = static_cast<HWND>(control);
    HWND dialog = GetParent(window);
    HFONT made = font.key ? FontFor(font, dialog)
                          : reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
}

void SetWindowIcons(Handle dialog, const Icon& big, const Icon& small) {
    HWND window = static_cast<HWND>(dialog);
    SendMessageW(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(IconFor(big, GetSystemMetrics(SM_CXICON))));
    SendMessageW(window, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(IconFor(small, GetSystemMetrics(SM_CXSMICON))));
}

void SetPicture(Handle iconControl, const Icon& icon) {
    SendMessageW(static_cast<HWND>(iconControl), STM_SETICON,
                 reinterpret_cast<WPARAM>(IconFor(icon, GetSystemMetrics(SM_CXICON))), 0);
}

// TRUE reverts the system menu to the system's default, then the program's entries go onto a fresh
// editable copy, so repeated calls never pile entries up.
void SetSystemMenu(Handle dialog, const std::vector<MenuItem>& appended) {
    HWND window = static_cast<HWND>(dialog);
    GetSystemMenu(window, TRUE); // back to the system's own entries
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) return;
    for (const MenuItem& item : appended)
        AppendMenuW(menu, item.separator ? MF_SEPARATOR : MF_STRING, item.id,
                    item.separator ? nullptr : item.text.c_str());
}

} // namespace ui::win32::native
