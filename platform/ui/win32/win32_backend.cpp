/*
 * Adapts the framework's window model to the native Win32 dialog layer and back. Calls from the
 * framework copy what they need from the model under ModelMutex, release the lock, and then call
 * the native functions. m_handles maps each framework Window, whether dialog or control, to its
 * real window. Native reports arrive through the Events methods, with the Window pointer as
 * cookie, and become framework messages, paints or queries. g_installed lets NativeWindowOf reach
 * the installed back end.
 */
#include "platform/ui/win32/win32_backend.h"

#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

namespace ui::win32 {
namespace {

constexpr WORD kClicked = 0; // BN_CLICKED
// The static-control type field of a style; it is compared against SS_ICON to spot icon controls.
constexpr DWORD kStaticTypeMask = 0x1F;

Window* WindowOf(native::Cookie cookie) {
    return static_cast<Window*>(cookie);
}

// The framework's icon handle is the address of its IconResource, which also serves as the cache
// key. Images whose pixel buffer holds fewer than width * height values are left out, so the
// native side never reads past them.
native::Icon IconOf(HICON icon) {
    native::Icon out;
    const auto* resource = reinterpret_cast<const IconResource*>(icon);
    if (!resource) return out;
    out.key = resource;
    for (const IconImage& image : resource->images)
        if (image.pixels.size() >= static_cast<size_t>(image.width) * image.height)
            out.pictures.push_back({image.width, image.height, image.pixels.data()});
    return out;
}

// A handle that ToFont does not recognise yields a null key, which SetFont reads as the dialog's
// own font.
native::Font FontOf(HFONT handle) {
    native::Font out;
    if (const Font* font = ToFont(handle)) {
        out.key = handle;
        out.face = font->face;
        out.pointTenths = font->pointTenths;
    }
    return out;
}

native::DialogSpec SpecOf(const Window& dialog) {
    native::DialogSpec spec{};
    spec.caption = dialog.text;
    spec.style = dialog.style;
    spec.exStyle = dialog.exStyle;
    spec.x = dialog.rect.left;
    spec.y = dialog.rect.top;
    spec.cx = dialog.rect.Width();
    spec.cy = dialog.rect.Height();
    if (const DialogTemplate* t = dialog.dialogTemplate) {
        spec.fontFace = t->fontFace ? t->fontFace : L"";
        spec.fontPoints = t->fontPoints;
        spec.fontWeight = t->fontWeight;
        spec.fontItalic = t->fontItalic;
        spec.fontCharset = t->fontCharset;
    }
    for (const auto& child : dialog.children) {
        const RECT& r = child->rect;
        // An icon control shows the framework's picture, set once it exists.
        spec.controls.push_back({child->id, child->className, child->style, child->exStyle, r.left,
                                 r.top, r.Width(), r.Height(),
                                 (child->style & kStaticTypeMask) == SS_ICON ? L"" : child->text});
    }
    return spec;
}

// The entries the program appended to a system menu: those after the framework's own.
std::vector<native::MenuItem> Appended(const std::vector<CMenu::Item>& items) {
    // first ends just past the last non-separator entry whose id is at least SC_SIZE. For Restore,
    // Close, a separator and an entry with a small id, first becomes 1, then 2. The separator is
    // skipped and the last id is below SC_SIZE, so the separator and that entry are returned.
    size_t first = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (!(items[i].flags & MF_SEPARATOR) && items[i].id >= SC_SIZE) first = i + 1;
    std::vector<native::MenuItem> out;
    for (size_t i = first; i < items.size(); ++i)
        out.push_back({(items[i].flags & MF_SEPARATOR) != 0, items[i].id, items[i].text});
    return out;
}

Win32Backend* g_installed = nullptr;

} // namespace

// The wake window belongs to the constructing thread; m_started records whether Start succeeded.
Win32Backend::Win32Backend() {
    m_started = native::Start(this);
    g_installed = this;
}

Win32Backend::~Win32Backend() {
    if (g_installed == this) g_installed = nullptr;
    // Only top-level dialogs are destroyed here; their controls go with them.
    for (auto& [window, handle] : m_handles)
        if (!window->parent) native::DestroyDialogWindow(handle);
    native::Stop();
}

native::Handle Win32Backend::NativeWindow(const Window* window) const {
    auto it = m_handles.find(window);
    return it == m_handles.end() ? nullptr : it->second;
}

void Win32Backend::WindowCreated(Window& dialog) {
    native::DialogSpec spec;
    std::vector<native::Cookie> cookies;
    native::Handle owner = nullptr;
    {
        // The spec, the control cookies and the owner's handle are read under the lock; the window
        // is created outside it.
        std::lock_guard lock(ModelMutex());
        spec = SpecOf(dialog);
        for (const auto& child : dialog.children) cookies.push_back(child.get());
        if (dialog.owner) owner = NativeWindow(TopLevel(dialog.owner));
    }
    std::vector<native::Handle> controls;
    native::Handle handle = native::CreateDialogWindow(spec, owner, &dialog, cookies, controls);
    if (!handle) return;
    m_handles[&dialog] = handle;
    int width = 0, height = 0;
    native::ClientSize(handle, width, height);
    {
        std::lock_guard lock(ModelMutex());
        dialog.clientWidth = width;
        dialog.clientHeight = height;
        // Handles are recorded only for controls that got a real window, matched by template
        // order.
        for (size_t i = 0; i < controls.size() && i < dialog.children.size(); ++i)
            if (controls[i]) m_handles[dialog.children[i].get()] = controls[i];
    }
    // The template carries only id, class, styles, text and placement, so every other property of
    // each control is replayed through WindowChanged once its handle is known.
    for (const auto& child : dialog.children) {
        for (Change what : {Change::Range, Change::Position, Change::Font, Change::Icon,
                            Change::Enabled, Change::Visibility})
            WindowChanged(*child, what);
    }
    ApplyIcons(dialog);
    ApplyMenu(dialog);
}

void Win32Backend::WindowDestroyed(Window& dialog) {
    native::Handle handle = NativeWindow(&dialog);
    // Entries are erased before the window goes, so lookups during the destruction find no handle.
    m_handles.erase(&dialog);
    for (const auto& child : dialog.children) m_handles.erase(child.get());
    if (handle) native::DestroyDialogWindow(handle);
}

void Win32Backend::WindowChanged(Window& window, Change what) {
    native::Handle handle = NativeWindow(&window);
    if (!handle) return;
    // What the change shows, read under the lock; the platform is called without it.
    std::unique_lock lock(ModelMutex());
    const std::wstring text = window.text;
    const bool visible = window.visible && !window.destroyed;
    const bool enabled = window.enabled;
    const bool iconic = window.iconic;
    const bool progress = window.className == L"msctls_progress32";
    const bool picture =
        window.className == L"static" && (window.style & kStaticTypeMask) == SS_ICON;
    const int low = window.rangeMin, high = window.rangeMax, position = window.position;
    const native::Font font = FontOf(window.font);
    const native::Icon image = IconOf(window.image);
    const bool control = window.parent != nullptr;
    lock.unlock();
    switch (what) {
    case Change::Text:
        native::SetText(handle, text);
        break;
    case Change::Visibility:
        native::SetVisible(handle, visible);
        break;
    case Change::Range:
        if (progress) native::SetProgressRange(handle, low, high);
        break;
    case Change::Position:
        if (progress) native::SetProgressPosition(handle, position);
        break;
    case Change::Font:
        if (control) native::SetFont(handle, font);
        break;
    case Change::Icon:
        // For a dialog this sets its window icons; for a control it matters only to icon statics,
        // which show the picture.
        if (!control)
            ApplyIcons(window);
        else if (picture)
            native::SetPicture(handle, image);
        break;
    case Change::Enabled:
        native::SetEnabled(handle, enabled);
        break;
    case Change::Iconic:
        native::SetIconic(handle, iconic);
        break;
    case Change::Menu:
        ApplyMenu(window);
        break;
    case Change::Colours:
        // The colours were asked for by a paint; the control draws with them as it repaints.
        break;
    }
}

void Win32Backend::ApplyIcons(Window& dialog) {
    native::Icon big, small;
    {
        std::lock_guard lock(ModelMutex());
        big = IconOf(dialog.bigIcon);
        small = IconOf(dialog.smallIcon);
    }
    if (native::Handle handle = NativeWindow(&dialog)) native::SetWindowIcons(handle, big, small);
}

void Win32Backend::ApplyMenu(Window& dialog) {
    std::vector<native::MenuItem> items;
    {
        std::lock_guard lock(ModelMutex());
        if (dialog.systemMenu) items = Appended(dialog.systemMenu->Items());
    }
    if (native::Handle handle = NativeWindow(&dialog)) native::SetSystemMenu(handle, items);
}

// ShowMessageBox blocks in the box's own modal loop until a button is pressed, or until
// EndMessageBox takes the box down, which returns 0.
void Win32Backend::BoxOpened(Box& box) {
    native::Handle owner = NativeWindow(box.owner);
    const wchar_t* caption = box.platformCaption ? nullptr : box.caption.c_str();
    const int answer = native::ShowMessageBox(box.serial, owner, box.text, caption, box.style);
    // EndBox runs only if nothing ended the box while it was up, so a box taken down from Woken is
    // not ended twice.
    if (!box.ended) EndBox(box, answer);
}

void Win32Backend::BoxClosed(Box& box) {
    native::EndMessageBox(box.serial);
}

// Keeps a paint record only for the dialog PaintIconic is painting; paints of other windows are
// ignored.
void Win32Backend::Painted(Window& window, const PaintRecord& record) {
    if (&window == m_painting) m_paint = record;
}

void Win32Backend::WaitForEvents() {
    native::WaitForEvents();
}

void Win32Backend::Wake() {
    native::Wake();
}

int Win32Backend::SystemMetric(int index) {
    return native::SystemMetric(index);
}

// Rebuilds the message the platform would have delivered, addressed to the framework's handle of
// the window, and hands it to the framework's input path.
void Win32Backend::Received(native::Cookie target, native::Input input, uintptr_t value) {
    Window* window = WindowOf(target);
    if (!window) return;
    MSG msg{ToHwnd(window), 0, 0, 0};
    switch (input) {
    case native::Input::Escape:
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_ESCAPE;
        break;
    case native::Input::Enter:
        msg.message = WM_KEYDOWN;
        msg.wParam = VK_RETURN;
        break;
    case native::Input::SystemCommand:
        msg.message = WM_SYSCOMMAND;
        msg.wParam = value;
        break;
    case native::Input::Clicked:
        msg.message = WM_COMMAND;
        // For a control with id 1001, the wParam holds 1001 in the low word and BN_CLICKED, zero,
        // in the high word; lParam is the control's framework handle.
        msg.wParam = MAKEWPARAM(static_cast<WORD>(value), kClicked);
        msg.lParam = reinterpret_cast<LPARAM>(ToHwnd(window));
        break;
    }
    DeliverInput(msg);
}

native::Colours Win32Backend::ColoursFor(native::Cookie cookie) {
    Window* window = WindowOf(cookie);
    native::Colours out;
    if (!window) return out;
    // Every repaint of a control asks the dialog for its colours, as on the platform; the
    // dialog's own were asked for when it was painted.
    if (window->parent) PaintControl(window);
    std::lock_guard lock(ModelMutex());
    const Colours& c = window->colours;
    const Brush* brush = ToBrush(c.brush);
    // Custom colours are passed on only when the framework's paint asked for them and chose a
    // non-stock brush; otherwise the system's colours are used.
    if (!c.asked || !brush || brush->stock) return out;
    out.custom = true;
    out.text = c.text;
    out.bkMode = c.bkMode;
    out.background = c.background;
    out.brushKey = c.brush;
    out.brushColour = brush->colour;
    return out;
}

native::IconicPaint Win32Backend::PaintIconic(native::Cookie cookie) {
    Window* dialog = WindowOf(cookie);
    native::IconicPaint out;
    if (!dialog) return out;
    // m_painting marks the dialog so Painted stores its record in m_paint. m_paint is reset first
    // so nothing of an earlier paint carries over, and m_painting is cleared before the record is
    // read.
    m_painting = dialog;
    m_paint = {};
    PaintDialog(dialog);
    m_painting = nullptr;
    out.eraseBackground = m_paint.iconBackgroundErased;
    for (const PaintRecord::Icon& icon : m_paint.icons)
        out.icons.push_back({icon.x, icon.y, IconOf(icon.icon)});
    return out;
}

native::Icon Win32Backend::DragIcon(native::Cookie cookie) {
    const LRESULT icon = SendTo(WindowOf(cookie), WM_QUERYDRAGICON, 0, 0);
    return IconOf(reinterpret_cast<HICON>(icon));
}

intptr_t Win32Backend::DeviceChange(native::Cookie cookie, uintptr_t event, intptr_t data) {
    // The platform's broadcast layouts are the framework's, byte for byte.
    return SendTo(WindowOf(cookie), WM_DEVICECHANGE, event, data);
}

void Win32Backend::Woken() {
    // While a box is up, this is the only turn the user-interface thread gets: a box whose
    // worker was abandoned from another thread comes down here.
    for (Box* box : OpenBoxes())
        if (!box->ended && box->caller && box->caller->load()) EndBox(*box, 0);
    // Runs posted calls until none are left, since one wake message can stand for several posts.
    while (RunOnePosted()) {
    }
}

// Null when no back end is installed or the window has no real counterpart.
native::Handle NativeWindowOf(HWND window) {
    return g_installed ? g_installed->NativeWindow(FromHwnd(window)) : nullptr;
}

} // namespace ui::win32
