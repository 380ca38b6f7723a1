/*
 * Implements the framework's window tree and the MFC-style CWnd methods that read and change it.
 * Each window is a Window node, and its HWND is simply the node's address cast. Changes take
 * ModelMutex(), are released, and then the back end is told through Notify. Calls from a CWnd on
 * any thread go to the tree through ui::Invoke, and SendTo hands a message to the attached
 * object's WindowProc while keeping a per-thread stack of handled messages for Default. Destroying
 * a window only marks it. Freeing a top-level tree waits until no worker runs.
 */
#include "platform/rt/thread.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_map.h"
#include "platform/ui/window_model.h"

#include <atomic>
#include <type_traits>

namespace ui {
namespace {

// Atomic because SetBackend stores it on one thread while CurrentBackend may load it from any
// thread.
std::atomic<Backend*> g_backend{nullptr};
std::mutex g_nameMutex;
// The caption of framework boxes until SetApplicationName replaces it; g_nameMutex guards it
// because ApplicationName may be read on any thread.
std::wstring g_appName = L"camera-updater";

// The messages being handled on this thread, for CWnd::Default: each lives on the stack of its
// SendTo and links to the one it interrupted. A plain pointer, as thread-exit destructors of
// thread_local objects crash in mingw-w64's thread library.
struct Handling {
    CWnd* wnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const Handling* outer;
};
// The innermost message being handled on this thread; null outside any SendTo, in which case
// Default answers 0.
thread_local const Handling* t_handling = nullptr;
// Guarantees that no thread-exit destructor is registered for the variable.
static_assert(std::is_trivially_destructible_v<decltype(t_handling)>);

// Treats null and destroyed windows alike; callers read the flag under ModelMutex().
bool Alive(const Window* w) {
    return w && !w->destroyed;
}

// Released trees that a worker may still reach (under the model's lock).
std::vector<Window*>& RetiredTrees() {
    static auto* trees = new std::vector<Window*>(); // a worker may still run at exit
    return *trees;
}

// Marks the whole subtree, so Alive fails for every control too and no later paint or SendTo
// reaches them.
void MarkDestroyed(Window& w) {
    w.destroyed = true;
    w.visible = false;
    for (auto& child : w.children) MarkDestroyed(*child);
}

// Clears every object pointer so SendTo on a released tree returns 0 without calling a freed
// object. Nulling owned objects' m_hWnd makes their destructors find no window and leave the tree
// alone.
void Detach(Window& w) {
    w.object = nullptr;
    if (w.ownedObject) w.ownedObject->m_hWnd = nullptr;
    for (auto& child : w.children) Detach(*child);
}

// The low four bits of a button style are its kind; a group box paints like a static. So
// BS_PUSHBUTTON gets CTLCOLOR_BTN, and BS_GROUPBOX or any non-button gets CTLCOLOR_STATIC.
UINT ColourTypeOf(const Window& control) {
    if (control.className == L"button" && (control.style & 0x0F) != BS_GROUPBOX)
        return CTLCOLOR_BTN;
    return CTLCOLOR_STATIC;
}

bool AsksForColours(const Window& control) {
    return control.className == L"static" || control.className == L"button";
}

// CTLCOLOR_* values are offsets from WM_CTLCOLORMSGBOX, so CTLCOLOR_STATIC yields
// WM_CTLCOLORSTATIC. The handler fills the DeviceContext passed as the HDC, and its return value
// becomes the brush. The send runs unlocked, and the handler may destroy the asking window, so
// liveness is checked again before the answer is stored.
void AskColours(Window* target, Window* asking, UINT type) {
    DeviceContext context;
    context.window = asking;
    const LRESULT brush =
        SendTo(target, WM_CTLCOLORMSGBOX + type, reinterpret_cast<WPARAM>(&context),
               reinterpret_cast<LPARAM>(ToHwnd(asking)));
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(asking)) return;
        asking->colours = {true,
                           type,
                           context.text,
                           context.bkMode,
                           context.background,
                           reinterpret_cast<HBRUSH>(brush)};
    }
    Notify(*asking, Change::Colours);
}

// Does nothing when the state is unchanged, so a repeated minimize sends no second WM_SIZE.
void SetIconic(Window* top, bool iconic) {
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(top) || top->iconic == iconic) return;
        top->iconic = iconic;
    }
    Notify(*top, Change::Iconic);
    // Minimizing reports a zero size; restoring reports the client size, e.g. 400×300 packs 400
    // into the low word and 300 into the high word.
    if (iconic)
        SendTo(top, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    else
        SendTo(
            top, WM_SIZE, SIZE_RESTORED,
            MAKELPARAM(static_cast<WORD>(top->clientWidth), static_cast<WORD>(top->clientHeight)));
    // A minimized dialog repaints only itself, since PaintDialog stops before its controls.
    PaintDialog(top);
}

// The part of ShowWindow that runs on the user-interface thread.
BOOL Show(Window* w, int cmd) {
    if (!Alive(w)) return FALSE;
    const BOOL was = w->visible ? TRUE : FALSE;
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) {
        SetIconic(w, true);
        return was;
    }
    if (cmd == SW_RESTORE) SetIconic(w, false);
    {
        std::lock_guard lock(ModelMutex());
        w->visible = cmd != SW_HIDE;
    }
    Notify(*w, Change::Visibility);
    // Only a shown window repaints: a control asks its own colours, a top-level window repaints
    // its whole tree.
    if (w->visible) {
        if (w->parent)
            PaintControl(w);
        else
            PaintDialog(w);
    }
    return was;
}

void SetText(Window* w, const std::wstring& text) {
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(w)) return;
        w->text = text;
    }
    Notify(*w, Change::Text);
    // For a top-level window this does nothing, since PaintControl needs a parent.
    PaintControl(w);
}

} // namespace

// A function-local static, so it exists before first use from any thread. Being recursive, a
// thread that already holds it may lock it again.
std::recursive_mutex& ModelMutex() {
    static std::recursive_mutex m;
    return m;
}

// Every window gets a CWnd of its own, so GetDlgItem finds an object even for controls nobody
// subclassed. A control is owned by its parent's children; a top-level node stays allocated until
// ReleaseWindowModel.
Window* CreateWindowModel(Window* parent, int id, const std::wstring& className, DWORD style,
                          const std::wstring& text) {
    std::lock_guard lock(ModelMutex());
    auto window = std::make_unique<Window>();
    window->id = id;
    window->className = className;
    window->style = style;
    window->text = text;
    window->visible = (style & WS_VISIBLE) != 0;
    window->enabled = (style & WS_DISABLED) == 0;
    window->parent = parent;
    window->ownedObject = std::make_unique<CWnd>();
    window->ownedObject->m_hWnd = ToHwnd(window.get());
    window->object = window->ownedObject.get();
    Window* raw = window.get();
    if (parent)
        parent->children.push_back(std::move(window));
    else
        window.release(); // freed by ReleaseWindowModel
    return raw;
}

// A second call returns early because the window is no longer alive. The tree is released here
// only for a top-level window still attached to its own CWnd; when another object is attached,
// that object's destructor releases it.
void DestroyWindowModel(Window* window) {
    bool release = false;
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(window)) return;
        MarkDestroyed(*window);
        release = !window->parent && window->object == window->ownedObject.get();
    }
    // The back end is told outside the lock and before any release, so it still sees the marked
    // tree. A control only disappears; a dialog is destroyed.
    if (Backend* b = CurrentBackend()) {
        if (window->parent)
            b->WindowChanged(*window, Change::Visibility);
        else
            b->WindowDestroyed(*window);
    }
    if (release) ReleaseWindowModel(window);
}

// Controls are ignored because they are freed with their top-level tree.
void ReleaseWindowModel(Window* window) {
    std::lock_guard lock(ModelMutex());
    if (!window || window->parent) return;
    Detach(*window);
    // An abandoned worker may still call methods of its controls' objects (they do nothing
    // then): the tree is kept until no worker runs.
    if (rt::RunningThreadCount() > 0) {
        RetiredTrees().push_back(window);
        return;
    }
    delete window;
}

void FreeRetiredWindowModels() {
    std::lock_guard lock(ModelMutex());
    // Keeps every retired tree while any worker still runs.
    if (rt::RunningThreadCount() > 0) return;
    for (Window* window : RetiredTrees()) delete window;
    RetiredTrees().clear();
}

Window* TopLevel(Window* window) {
    std::lock_guard lock(ModelMutex());
    while (window && window->parent) window = window->parent;
    return window;
}

int Backend::SystemMetric(int index) {
    // Icon size metrics answer 32; every other index answers 0.
    return index == SM_CXICON || index == SM_CYICON ? 32 : 0;
}

void SetBackend(Backend* backend) {
    // Binds the calling thread as the user-interface thread before the back end becomes visible to
    // other threads.
    if (backend) BindUiThread();
    g_backend.store(backend);
}

Backend* CurrentBackend() {
    return g_backend.load();
}

void Notify(Window& window, Change what) {
    if (Backend* b = CurrentBackend()) b->WindowChanged(window, what);
}

void SetApplicationName(const std::wstring& name) {
    std::lock_guard lock(g_nameMutex);
    g_appName = name;
}

std::wstring ApplicationName() {
    std::lock_guard lock(g_nameMutex);
    return g_appName;
}

// The object is read under the lock, but WindowProc runs unlocked, so handlers may lock or send
// further messages. A dead window, or one whose object was detached, answers 0.
LRESULT SendTo(Window* window, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = nullptr;
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(window)) return 0;
        wnd = window->object;
    }
    if (!wnd) return 0;
    // Pushed for the call's duration and popped afterwards, so nested sends restore the outer
    // message for Default.
    const Handling handling{wnd, message, wParam, lParam, t_handling};
    t_handling = &handling;
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_handling = handling.outer;
    return result;
}

// Only visible static and button controls of a visible, un-minimized top-level window ask for
// colours, and they ask their parent.
void PaintControl(Window* control) {
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(control) || !control->parent || !control->visible) return;
        const Window* top = control->parent;
        if (!top->visible || top->iconic || !AsksForColours(*control)) return;
    }
    AskColours(control->parent, control, ColourTypeOf(*control));
}

// Order: the dialog's own colours, then WM_PAINT, then the controls unless minimized. The children
// are copied under the lock and painted without it, because each paint sends messages that may
// change the tree.
void PaintDialog(Window* dialog) {
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(dialog) || dialog->parent || !dialog->visible) return;
    }
    AskColours(dialog, dialog, CTLCOLOR_DLG);
    SendTo(dialog, WM_PAINT, 0, 0);
    if (dialog->iconic) return;
    std::vector<Window*> controls;
    {
        std::lock_guard lock(ModelMutex());
        for (auto& child : dialog->children) controls.push_back(child.get());
    }
    for (Window* control : controls) PaintControl(control);
}

// A disabled or dead top-level window swallows all input. PreTranslateMessage gets a copy and may
// consume it. Commands and system commands go to the dialog; anything else, such as a key for an
// edit control, goes to its own window.
void DeliverInput(const MSG& msg) {
    Window* target = FromHwnd(msg.hwnd);
    Window* top = TopLevel(target);
    CWnd* object = nullptr;
    {
        std::lock_guard lock(ModelMutex());
        if (!Alive(top) || !top->enabled) return;
        object = top->object;
    }
    MSG copy = msg;
    if (object && object->PreTranslateMessage(&copy)) return;
    const bool toDialog = msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND;
    SendTo(toDialog ? top : target, msg.message, msg.wParam, msg.lParam);
}

} // namespace ui

using ui::Change;
using ui::Window;

namespace {
// A dialog frees its object and its controls' objects, under the model's lock, only after it has
// abandoned its worker: an abandoned worker reads no object, and others read one under the lock.
Window* Model(const CWnd* w) {
    // An abandoned worker gets null, so every CWnd accessor acts as if no window existed.
    return w && !rt::IsAbandoned() ? ui::FromHwnd(w->m_hWnd) : nullptr;
}

// The object's window, or none for an abandoned worker.
HWND HandleOf(const CWnd* w) {
    std::lock_guard lock(ui::ModelMutex());
    return ui::ToHwnd(Model(w));
}
} // namespace

// Only an object attached to a top-level window frees anything: it destroys the window if still
// needed, releases the tree, then forgets the handle.
CWnd::~CWnd() {
    Window* w = Model(this);
    if (!w) return;
    {
        std::lock_guard lock(ui::ModelMutex());
        // Controls belong to their tree; only an object attached to a top-level window frees it.
        if (w->object != this || w->parent) return;
    }
    if (!w->destroyed) ui::DestroyWindowModel(w);
    ui::ReleaseWindowModel(w);
    m_hWnd = nullptr;
}

BOOL CWnd::IsWindow() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    return w && !w->destroyed ? TRUE : FALSE;
}

HWND CWnd::GetSafeHwnd() const {
    return HandleOf(this);
}

// The text is copied before Invoke, and the handle rather than `this` is captured; null text
// becomes empty.
void CWnd::SetWindowText(const wchar_t* text) {
    const HWND hwnd = HandleOf(this);
    std::wstring value = text ? text : L"";
    ui::Invoke([hwnd, value] { ui::SetText(ui::FromHwnd(hwnd), value); });
}

std::wstring CWnd::GetWindowText() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    return w ? w->text : std::wstring();
}

// Returns whatever Show set inside Invoke: the previous visibility, or FALSE when there was no
// window.
BOOL CWnd::ShowWindow(int cmd) {
    const HWND hwnd = HandleOf(this);
    BOOL was = FALSE;
    ui::Invoke([hwnd, cmd, &was] { was = ui::Show(ui::FromHwnd(hwnd), cmd); });
    return was;
}

BOOL CWnd::IsWindowVisible() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    return w && w->visible ? TRUE : FALSE;
}

// Returns TRUE when the window was disabled before, as the Win32 call does.
BOOL CWnd::EnableWindow(BOOL enable) {
    const HWND hwnd = HandleOf(this);
    BOOL wasDisabled = FALSE;
    ui::Invoke([hwnd, enable, &wasDisabled] {
        Window* w = ui::FromHwnd(hwnd);
        {
            std::lock_guard lock(ui::ModelMutex());
            if (!w || w->destroyed) return;
            wasDisabled = w->enabled ? FALSE : TRUE;
            w->enabled = enable != FALSE;
        }
        ui::Notify(*w, Change::Enabled);
    });
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    return w && w->enabled ? TRUE : FALSE;
}

BOOL CWnd::IsIconic() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    return w && w->iconic ? TRUE : FALSE;
}

int CWnd::GetDlgCtrlID() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    return w ? w->id : 0;
}

// Searches direct children only; with duplicate ids the first in creation order wins.
CWnd* CWnd::GetDlgItem(int id) const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    if (!w) return nullptr;
    for (auto& child : w->children)
        if (child->id == id) return child->object;
    return nullptr;
}

// Gives an empty rectangle when there is no window or it is minimized.
void CWnd::GetClientRect(RECT* rect) const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    *rect = {0, 0, 0, 0};
    if (w && !w->iconic) *rect = {0, 0, w->clientWidth, w->clientHeight};
}

CMenu* CWnd::GetSystemMenu(BOOL) const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = Model(this);
    return w && !w->destroyed ? w->systemMenu.get() : nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(HandleOf(this), message, wParam, lParam);
}

int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    return MessageBoxW(HandleOf(this), text, caption, type);
}

// WM_DESTROY is sent before marking, so its handler still finds a live window. The result is FALSE
// when the window was already gone.
BOOL CWnd::DestroyWindow() {
    const HWND hwnd = HandleOf(this);
    BOOL done = FALSE;
    ui::Invoke([hwnd, &done] {
        Window* w = ui::FromHwnd(hwnd);
        if (!w || w->destroyed) return;
        ui::SendTo(w, WM_DESTROY, 0, 0);
        ui::DestroyWindowModel(w);
        done = TRUE;
    });
    return done;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = ui::FromHwnd(hwnd);
    return w ? w->object : nullptr;
}

// Every WM_CTLCOLOR* message looks up a single WM_CTLCOLOR map entry, but the handler receives the
// real message. Maps are searched from derived to base, and the first match wins. Unmapped
// WM_COMMAND goes to OnCommand, then to DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool colour = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    const UINT key = colour ? WM_CTLCOLOR : message;
    for (const MessageMap* map = GetMessageMap(); map; map = map->base)
        for (const MessageMapEntry& entry : map->entries)
            if (entry.message == key) return entry.handler(this, message, wParam, lParam);
    if (message == WM_COMMAND && OnCommand(wParam, lParam)) return 0;
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM, LPARAM) {
    return FALSE;
}

// Applies this object's DefWindowProc to the innermost message handled on this thread.
LRESULT CWnd::Default() {
    const ui::Handling* h = ui::t_handling;
    if (!h) return 0;
    return DefWindowProc(h->message, h->wParam, h->lParam);
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnPaint() {
    Default();
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Model(this);
    if (!w) return 0;
    switch (message) {
    case WM_SETFONT: {
        {
            std::lock_guard lock(ui::ModelMutex());
            w->font = reinterpret_cast<HFONT>(wParam);
        }
        ui::Notify(*w, Change::Font);
        if (lParam) ui::PaintControl(w);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_SETICON: {
        HICON previous = nullptr;
        {
            std::lock_guard lock(ui::ModelMutex());
            // ICON_BIG selects the big icon; any other wParam selects the small one.
            HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
            previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
        }
        ui::Notify(*w, Change::Icon);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->bigIcon : w->smallIcon);
    // Only progress bars answer, with the previous value. PBM_SETRANGE with MAKELPARAM(0, 200)
    // sets 0..200 and returns the old range packed the same way, e.g. 0 and 100.
    case PBM_SETRANGE:
    case PBM_SETPOS: {
        if (w->className != L"msctls_progress32") return 0;
        LRESULT previous = 0;
        {
            std::lock_guard lock(ui::ModelMutex());
            if (message == PBM_SETRANGE) {
                previous =
                    MAKELPARAM(static_cast<WORD>(w->rangeMin), static_cast<WORD>(w->rangeMax));
                w->rangeMin = LOWORD(static_cast<uintptr_t>(lParam));
                w->rangeMax = HIWORD(static_cast<uintptr_t>(lParam));
            } else {
                previous = w->position;
                w->position = static_cast<int>(wParam);
            }
        }
        ui::Notify(*w, message == PBM_SETRANGE ? Change::Range : Change::Position);
        return previous;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The system's colours: window text on the face colour.
        if (ui::DeviceContext* dc = ui::ToDc(reinterpret_cast<HDC>(wParam))) {
            dc->text = RGB(0, 0, 0);
            dc->background = GetSysColor(COLOR_BTNFACE);
        }
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    // Closing destroys the window, as the platform's default does.
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off. SC_CLOSE goes through WM_CLOSE so
        // a handler can refuse it.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            return ui::SendTo(w, WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
            ui::SetIconic(ui::TopLevel(w), true);
            return 0;
        case SC_RESTORE:
            ui::SetIconic(ui::TopLevel(w), false);
            return 0;
        default:
            return 0;
        }
    case WM_PAINT: {
        CPaintDC dc(this);
        return 0;
    }
    case WM_ICONERASEBKGND:
        if (ui::DeviceContext* dc = ui::ToDc(reinterpret_cast<HDC>(wParam)))
            if (dc->paint) dc->paint->iconBackgroundErased = true;
        // Returns 1: the background counts as erased.
        return 1;
    case WM_DEVICECHANGE:
        return TRUE;
    default:
        return 0;
    }
}

// A null handle answers 0. Everything else is sent through Invoke, except the shortcut below.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return 0;
    if (message == PBM_SETPOS && !ui::IsUiThread()) {
        // A bar already at that position would not change: answer without waiting for the
        // user-interface thread. Checked under the lock, as the window is freed under it only
        // after its worker was abandoned.
        std::lock_guard lock(ui::ModelMutex());
        if (rt::IsAbandoned()) return 0;
        const Window* w = ui::FromHwnd(hwnd);
        // Example: with a bar at 40, a worker sending PBM_SETPOS 40 gets 40, the value the real
        // send would return as the previous position.
        if (!w->destroyed && w->className == L"msctls_progress32" &&
            w->position == static_cast<int>(wParam))
            return w->position;
    }
    LRESULT result = 0;
    ui::Invoke([&] { result = ui::SendTo(ui::FromHwnd(hwnd), message, wParam, lParam); });
    return result;
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT) {
    const std::wstring caption = ui::ApplicationName();
    // 0xF0 covers the icon bits. With none given, an exclamation icon is added, so MB_OK shows one
    // while MB_ICONQUESTION stays as given.
    if ((type & 0xF0) == 0) type |= MB_ICONEXCLAMATION;
    return MessageBoxW(nullptr, text, caption.c_str(), type);
}
