#include "platform/rt/abandon.h"
#include "platform/ui/window_model.h"

#include <atomic>

namespace ui {
namespace {
std::atomic<Backend*> g_backend{nullptr};
std::mutex g_nameMutex;
std::wstring g_appName = L"camera-updater";

Window* Model(const CWnd* w) { return w ? FromHwnd(w->m_hWnd) : nullptr; }

void Notify(Window& w, Change what) {
    if (Backend* b = CurrentBackend()) b->WindowChanged(w, what);
}
} // namespace

std::recursive_mutex& ModelMutex() {
    static std::recursive_mutex m;
    return m;
}

Window* CreateWindowModel(Window* parent, int id, const std::wstring& className, DWORD style,
                          const std::wstring& text) {
    std::lock_guard lock(ModelMutex());
    auto window = std::make_unique<Window>();
    window->id = id;
    window->className = className;
    window->style = style;
    window->text = text;
    window->visible = (style & 0x10000000u) != 0; // WS_VISIBLE
    window->parent = parent;
    window->ownedObject = std::make_unique<CWnd>();
    window->ownedObject->m_hWnd = ToHwnd(window.get());
    window->object = window->ownedObject.get();
    Window* raw = window.get();
    if (parent) parent->children.push_back(std::move(window));
    else window.release(); // top-level windows are destroyed through DestroyWindowModel
    return raw;
}

void DestroyWindowModel(Window* window) {
    std::lock_guard lock(ModelMutex());
    if (!window) return;
    if (window->parent) {
        auto& siblings = window->parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (it->get() == window) {
                siblings.erase(it);
                return;
            }
    } else {
        delete window;
    }
}

void SetBackend(Backend* backend) { g_backend.store(backend); }
Backend* CurrentBackend() { return g_backend.load(); }

bool Invoke(const std::function<void()>& call) {
    if (rt::IsAbandoned()) return false;
    std::lock_guard lock(ModelMutex());
    call();
    return true;
}

void SetApplicationName(const std::wstring& name) {
    std::lock_guard lock(g_nameMutex);
    g_appName = name;
}

std::wstring ApplicationName() {
    std::lock_guard lock(g_nameMutex);
    return g_appName;
}

} // namespace ui

using ui::Change;
using ui::Window;

void CWnd::SetWindowText(const wchar_t* text) {
    ui::Invoke([&] {
        if (Window* w = ui::Model(this)) {
            w->text = text ? text : L"";
            ui::Notify(*w, Change::Text);
        }
    });
}

std::wstring CWnd::GetWindowText() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = ui::Model(this);
    return w ? w->text : std::wstring();
}

BOOL CWnd::ShowWindow(int cmd) {
    BOOL wasVisible = FALSE;
    ui::Invoke([&] {
        if (Window* w = ui::Model(this)) {
            wasVisible = w->visible ? TRUE : FALSE;
            w->visible = cmd != SW_HIDE;
            ui::Notify(*w, Change::Visibility);
        }
    });
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = ui::Model(this);
    return w && w->visible ? TRUE : FALSE;
}

int CWnd::GetDlgCtrlID() const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = ui::Model(this);
    return w ? w->id : 0;
}

CWnd* CWnd::GetDlgItem(int id) const {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = ui::Model(this);
    if (!w) return nullptr;
    for (auto& child : w->children)
        if (child->id == id) return child->object;
    return nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    std::lock_guard lock(ui::ModelMutex());
    Window* w = ui::FromHwnd(hwnd);
    return w ? w->object : nullptr;
}

int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    return MessageBoxW(m_hWnd, text, caption, type);
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    ui::Invoke([&] {
        Window* w = ui::FromHwnd(hwnd);
        if (!w) return;
        switch (message) {
        case PBM_SETRANGE:
            result = MAKELPARAM(static_cast<WORD>(w->rangeMin), static_cast<WORD>(w->rangeMax));
            w->rangeMin = LOWORD(static_cast<uintptr_t>(lParam));
            w->rangeMax = HIWORD(static_cast<uintptr_t>(lParam));
            ui::Notify(*w, Change::Range);
            break;
        case PBM_SETPOS:
            result = w->position;
            w->position = static_cast<int>(wParam);
            ui::Notify(*w, Change::Position);
            break;
        default:
            break;
        }
    });
    return result;
}

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    if (rt::IsAbandoned()) return 0;
    ui::Backend* backend = ui::CurrentBackend();
    if (!backend) return 0;
    // The box runs its own loop; the caller waits here until it is closed.
    return backend->ShowMessageBox(ui::FromHwnd(owner), text ? text : L"",
                                   caption ? caption : L"Error", type);
}

int AfxMessageBox(const wchar_t* text, UINT type, UINT) {
    const std::wstring caption = ui::ApplicationName();
    if ((type & 0xF0) == 0) type |= MB_ICONEXCLAMATION;
    return MessageBoxW(nullptr, text, caption.c_str(), type);
}
