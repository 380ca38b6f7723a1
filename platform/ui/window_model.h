// The framework's window tree, shared by every back end: what each window shows. The tree is
// changed on the user-interface thread only, under ModelMutex(); other threads read it under the
// same lock. A back end renders the tree, shows boxes and runs the platform's event loop; the
// framework does everything else (dispatch, dialogs, modal loops, calls from workers).
#pragma once
#include "platform/rt/abandon.h"
#include "platform/ui/handles.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_thread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CMenu;

namespace ui {

struct DialogTemplate;

// The answer of the last colour request of a window, as its painting uses it.
struct Colours {
    bool asked = false;
    UINT type = 0; // CTLCOLOR_...
    COLORREF text = 0;
    int bkMode = 0;
    COLORREF background = 0;
    HBRUSH brush = nullptr;
};

struct Window {
    int id = 0;
    std::wstring className;
    std::wstring text;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool visible = false;
    bool enabled = true;
    bool iconic = false;
    bool destroyed = false;
    RECT rect{};         // in dialog units, as the template places it
    int clientWidth = 0; // pixels
    int clientHeight = 0;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
    HFONT font = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HICON image = nullptr; // an icon control's picture
    Colours colours;
    const DialogTemplate* dialogTemplate = nullptr; // top-level windows made from a template
    Window* parent = nullptr;
    Window* owner = nullptr;
    std::vector<std::unique_ptr<Window>> children;
    std::unique_ptr<CMenu> systemMenu;
    CWnd* object = nullptr;            // the object attached to the window
    std::unique_ptr<CWnd> ownedObject; // for controls reached by id
};

inline HWND ToHwnd(Window* w) {
    return reinterpret_cast<HWND>(w);
}
inline Window* FromHwnd(HWND h) {
    return reinterpret_cast<Window*>(h);
}

// Guards the window tree.
std::recursive_mutex& ModelMutex();

// Creates a top-level window or a control under a parent, with an object of its own attached.
Window* CreateWindowModel(Window* parent, int id, const std::wstring& className, DWORD style,
                          const std::wstring& text);
// Marks the window and its controls destroyed and takes it off the screen. A destroyed window
// stays addressable (calls on it do nothing) until the object attached to it is gone, so a
// worker that still holds one of its controls touches no freed memory.
void DestroyWindowModel(Window* window);
// Frees a top-level window's tree (its object is being destroyed); while a worker runs, once
// none does.
void ReleaseWindowModel(Window* window);
// Frees the released trees once no worker runs (called whenever a worker ends).
void FreeRetiredWindowModels();
// The top-level window of a window.
Window* TopLevel(Window* window);

enum class Change {
    Text,
    Visibility,
    Range,
    Position,
    Font,
    Icon,
    Enabled,
    Iconic,
    Colours,
    Menu,
};

// A modal message box, open while its loop runs.
struct Box {
    int serial = 0;
    std::wstring text;
    std::wstring caption;
    // No caption was given: Windows titles the box itself, in the user's language; elsewhere
    // `caption` holds the default title.
    bool platformCaption = false;
    UINT style = 0;
    Window* owner = nullptr;
    rt::AbandonToken caller; // the worker that asked; empty for the user-interface thread
    bool ended = false;
    int answer = 0;
};

// Ends a box with the button pressed (user-interface thread).
void EndBox(Box& box, int answer);
// The boxes open now, the innermost last.
std::vector<Box*> OpenBoxes();

// What one paint drew, besides the colours of its controls.
struct PaintRecord {
    bool iconBackgroundErased = false;
    struct Icon {
        int x;
        int y;
        HICON icon;
    };
    std::vector<Icon> icons;
};

// What a back end provides. Every call but Wake comes on the user-interface thread.
class Backend {
public:
    virtual ~Backend() = default;
    // A dialog and its controls were made from a template (still hidden).
    virtual void WindowCreated(Window&) {}
    // A dialog is gone; its tree is marked destroyed.
    virtual void WindowDestroyed(Window&) {}
    // A window's text, visibility, progress, font, colours... changed.
    virtual void WindowChanged(Window& window, Change what) = 0;
    // A box opened: show it, and call EndBox when the user answers it.
    virtual void BoxOpened(Box& box) = 0;
    // A box closed (answered, or its caller was abandoned): take it down.
    virtual void BoxClosed(Box&) {}
    // A window finished painting.
    virtual void Painted(Window&, const PaintRecord&) {}
    // Blocks until the platform handled an event or Wake was called.
    virtual void WaitForEvents() = 0;
    // Any thread: makes WaitForEvents return soon.
    virtual void Wake() = 0;
    // GetSystemMetrics.
    virtual int SystemMetric(int index);
    // Watches a descriptor (user-interface thread): while the modal loops wait, `ready` runs on
    // this thread whenever the descriptor can be read. False when the back end cannot watch
    // descriptors. Unwatch ends it.
    virtual bool WatchDescriptor(int, std::function<void()>) { return false; }
    virtual void UnwatchDescriptor(int) {}
};

// The executable installs its back end at start, on the thread that becomes the
// user-interface thread; nullptr removes it.
void SetBackend(Backend* backend);
Backend* CurrentBackend();

// Tells the back end about a change (user-interface thread, model locked or not).
void Notify(Window& window, Change what);

// The application's name, the caption of the framework's boxes.
void SetApplicationName(const std::wstring& name);
std::wstring ApplicationName();

// Colour requests and painting, as a repaint makes them (user-interface thread).
void PaintControl(Window* control);
void PaintDialog(Window* dialog);

// The dialogs whose modal loops run now, the innermost last.
std::vector<Window*> ModalDialogs();

// Delivers user input (keys, system-menu picks) to a top-level window as the platform would:
// nothing for a disabled or destroyed window; keys pass its PreTranslateMessage first.
void DeliverInput(const MSG& msg);

} // namespace ui
