/*
 * Implements probe's reads and inputs as direct Win32 calls on the handles the tests pass, plus
 * two pieces of process-wide state. To watch for boxes, WhenBoxOpens keeps one pending callback, a
 * message-only window and a CBT hook on the calling thread. The hook spots the first activated
 * dialog-class window without the named property, unhooks itself, and posts that window's handle
 * to the probe window, whose procedure takes the callback and runs it once. To record captions,
 * BoxCaptionRecorder swaps the executable's import slot for user32's MessageBoxW for a logging
 * function that forwards to the saved original, and swaps it back on destruction.
 */
#include "tests/win32/probe.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>

namespace probe {
namespace {

HWND H(Handle h) {
    return static_cast<HWND>(h);
}

constexpr const wchar_t* kProbeClass = L"CameraUpdater.Probe";
// A private message posted to the probe window, with the box's handle in lParam.
constexpr UINT kBoxUp = WM_APP + 7;
constexpr int kBoxTextId = 0xFFFF;

// The one pending box callback. WhenBoxOpens sets it, and ProbeProc clears it before running it.
std::function<void(Handle)> g_onBox;
// Non-null only while a watch is armed. WatchBoxes unhooks and nulls it at the first box.
HHOOK g_hook = nullptr;
HWND g_probe = nullptr;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kBoxUp) return DefWindowProcW(window, message, wParam, lParam);
    // The callback is taken and cleared before it is called, so a callback that calls WhenBoxOpens
    // arms a new watch that nothing then overwrites.
    auto call = std::move(g_onBox);
    g_onBox = nullptr;
    if (call) call(reinterpret_cast<Handle>(lParam));
    return 0;
}

LRESULT CALLBACK WatchBoxes(int code, WPARAM wParam, LPARAM lParam) {
    // On HCBT_ACTIVATE, wParam holds the window being activated. Nothing is done while no callback
    // is pending.
    if (code == HCBT_ACTIVATE && g_onBox) {
        HWND window = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        // A dialog-class window that carries the named property is passed over. Only one without
        // the property counts as a box.
        if (std::wstring(name) == L"#32770" && !GetPropW(window, L"CameraUpdater.Dialog")) {
            // Posting instead of calling defers the callback until this thread's running loop, the
            // box's own while it is up, dispatches the message after activation has finished.
            UnhookWindowsHookEx(g_hook);
            g_hook = nullptr;
            PostMessageW(g_probe, kBoxUp, 0, reinterpret_cast<LPARAM>(window));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

using MessageBoxFunction = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
MessageBoxFunction g_messageBox = nullptr;
std::vector<std::optional<std::wstring>> g_captions;

int WINAPI RecordingMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // A null caption is logged as nullopt, so a null caption stays distinct from an empty one.
    g_captions.push_back(caption ? std::optional<std::wstring>(caption) : std::nullopt);
    return g_messageBox(owner, text, caption, type);
}

// The program's import slot of user32's MessageBoxW; null when it has none.
void** MessageBoxImport() {
    // Walks the PE image of the executable itself, so only the executable's own import of
    // MessageBoxW is found.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name; ++library) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + library->Name), "user32.dll") != 0) continue;
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        // The name array (OriginalFirstThunk) and the address array (FirstThunk) run in parallel.
        // Both advance together, so the matching index gives the slot to patch.
        for (; name->u1.AddressOfData; ++name, ++slot) {
            // Imports by ordinal carry no name to compare, so they are skipped.
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), "MessageBoxW") == 0)
                return reinterpret_cast<void**>(&slot->u1.Function);
        }
    }
    return nullptr;
}

void SetImport(void** slot, void* function) {
    DWORD protection = 0;
    // The slot's page may be read-only. It is made writable for the one store, and its old
    // protection is then restored.
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = function;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

} // namespace

std::wstring ClassName(Handle window) {
    wchar_t name[64] = {};
    GetClassNameW(H(window), name, 64);
    return name;
}

std::wstring Text(Handle window) {
    wchar_t text[256] = {};
    GetWindowTextW(H(window), text, 256);
    return text;
}

uint32_t Style(Handle window) {
    return static_cast<uint32_t>(GetWindowLongW(H(window), GWL_STYLE));
}

int ControlId(Handle window) {
    return GetDlgCtrlID(H(window));
}

bool Visible(Handle window) {
    return IsWindowVisible(H(window)) != FALSE;
}

bool Enabled(Handle window) {
    return IsWindowEnabled(H(window)) != FALSE;
}

bool Alive(Handle window) {
    return IsWindow(H(window)) != FALSE;
}

Handle TopOwner(Handle window) {
    HWND root = GetAncestor(H(window), GA_ROOT);
    HWND owner = GetWindow(root, GW_OWNER);
    return owner ? owner : root;
}

std::pair<int, int> ProgressRange(Handle bar) {
    PBRANGE range{};
    SendMessageW(H(bar), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    return {range.iLow, range.iHigh};
}

int ProgressPosition(Handle bar) {
    return static_cast<int>(SendMessageW(H(bar), PBM_GETPOS, 0, 0));
}

std::wstring FontFace(Handle control) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(H(control), WM_GETFONT, 0, 0));
    LOGFONTW info{};
    // Gives an empty string when the control has no font set or the font cannot be read.
    if (!font || !GetObjectW(font, sizeof info, &info)) return L"";
    return info.lfFaceName;
}

bool HasIcons(Handle dialog) {
    return SendMessageW(H(dialog), WM_GETICON, ICON_BIG, 0) &&
           SendMessageW(H(dialog), WM_GETICON, ICON_SMALL, 0);
}

std::pair<uintptr_t, std::wstring> LastSystemMenuEntry(Handle dialog) {
    HMENU menu = GetSystemMenu(H(dialog), FALSE);
    const int count = menu ? GetMenuItemCount(menu) : 0;
    if (count <= 0) return {0, L""};
    wchar_t text[128] = {};
    // Position count - 1 is the last entry, which is the About item appended after the separator.
    GetMenuStringW(menu, count - 1, text, 128, MF_BYPOSITION);
    return {GetMenuItemID(menu, count - 1), text};
}

Drawn AskColours(Handle control) {
    Drawn drawn;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // Unlikely sentinel colours and OPAQUE, so anything the read-back shows was set by the
    // dialog's handler.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    SetBkMode(dc, OPAQUE);
    // Sent to the parent, as the control itself does when it paints.
    const LRESULT brush =
        SendMessageW(GetParent(H(control)), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(H(control)));
    drawn.text = GetTextColor(dc);
    drawn.background = GetBkColor(dc);
    drawn.bkMode = GetBkMode(dc);
    LOGBRUSH info{};
    if (brush && GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof info, &info)) {
        drawn.brush = true;
        drawn.brushHandle = static_cast<uintptr_t>(brush);
        drawn.brushColour = info.lbColor;
    }
    // Only the DC is deleted; the returned brush belongs to the dialog.
    DeleteDC(dc);
    return drawn;
}

void PostSystemCommand(Handle dialog, uintptr_t command) {
    PostMessageW(H(dialog), WM_SYSCOMMAND, command, 0);
}

void PostKey(Handle window, unsigned virtualKey) {
    // An lParam of 1 is a repeat count of one.
    PostMessageW(H(window), WM_KEYDOWN, virtualKey, 1);
}

void WhenBoxOpens(std::function<void(Handle box)> call) {
    // Created once, on the first calling thread. As a message-only window, it is never shown.
    if (!g_probe) {
        WNDCLASSW probe{};
        probe.lpfnWndProc = ProbeProc;
        probe.hInstance = GetModuleHandleW(nullptr);
        probe.lpszClassName = kProbeClass;
        RegisterClassW(&probe);
        g_probe = CreateWindowExW(0, kProbeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    g_onBox = std::move(call);
    // The hook covers only the calling thread, and it is installed only when the previous one has
    // been removed.
    if (!g_hook) g_hook = SetWindowsHookExW(WH_CBT, WatchBoxes, nullptr, GetCurrentThreadId());
}

std::wstring BoxText(Handle box) {
    wchar_t text[512] = {};
    GetDlgItemTextW(H(box), kBoxTextId, text, 512);
    return text;
}

void PressBoxButton(Handle box, int id) {
    // Carries the button's handle, as a real click does, and returns without waiting for the box's
    // thread.
    PostMessageW(H(box), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(H(box), id)));
}

BoxCaptionRecorder::BoxCaptionRecorder() {
    g_captions.clear();
    // When no slot is found, nothing is patched and no captions are recorded.
    if (void** slot = MessageBoxImport()) {
        g_messageBox = reinterpret_cast<MessageBoxFunction>(*slot);
        SetImport(slot, reinterpret_cast<void*>(&RecordingMessageBox));
    }
}

BoxCaptionRecorder::~BoxCaptionRecorder() {
    if (void** slot = MessageBoxImport(); slot && g_messageBox)
        SetImport(slot, reinterpret_cast<void*>(g_messageBox));
}

std::vector<std::optional<std::wstring>> BoxCaptionRecorder::Captions() const {
    return g_captions;
}

} // namespace probe
