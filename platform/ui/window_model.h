// The framework's window tree, shared by every back end: what each window shows.
#pragma once
#include "platform/ui/ui.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ui {

struct Window {
    int id = 0;
    std::wstring className;
    std::wstring text;
    DWORD style = 0;
    bool visible = false;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    Window* parent = nullptr;
    std::vector<std::unique_ptr<Window>> children;
    CWnd* object = nullptr;              // the object attached to the window
    std::unique_ptr<CWnd> ownedObject;   // for controls reached by id
};

inline HWND ToHwnd(Window* w) { return reinterpret_cast<HWND>(w); }
inline Window* FromHwnd(HWND h) { return reinterpret_cast<Window*>(h); }

// Guards the window tree.
std::recursive_mutex& ModelMutex();

// Creates a top-level window or a control under a parent, with an object attached.
Window* CreateWindowModel(Window* parent, int id, const std::wstring& className, DWORD style,
                          const std::wstring& text);
void DestroyWindowModel(Window* window);

enum class Change { Text, Visibility, Range, Position };

// What a back end provides.
class Backend {
public:
    virtual ~Backend() = default;
    // A window's text, visibility or progress changed.
    virtual void WindowChanged(Window& window, Change what) = 0;
    // Shows a modal box and returns the button pressed.
    virtual int ShowMessageBox(Window* owner, const std::wstring& text,
                               const std::wstring& caption, UINT style) = 0;
};

// The executable installs its back end at start.
void SetBackend(Backend* backend);
Backend* CurrentBackend();

// Runs a call on the user-interface thread and returns when it was handled. An abandoned
// worker's calls do nothing (the call returns false).
bool Invoke(const std::function<void()>& call);

// The application's name, the caption of the framework's boxes.
void SetApplicationName(const std::wstring& name);
std::wstring ApplicationName();

} // namespace ui
