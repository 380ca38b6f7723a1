// The seam between the Win32 dialog back end's adapter (win32_backend.cpp, the framework's
// headers) and its Windows files (native_*.cpp, the platform's headers): plain values only, so
// the framework's names and the platform's never meet in one translation unit. Style bits,
// colours, message-box styles and answers and system-command ids are the platform's values on
// both sides. Everything here runs on the user-interface thread, except Wake.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ui::win32::native {

using Handle = void*; // a real window; null for none
using Cookie = void*; // the adapter's own object for a window

struct ControlSpec {
    int id;
    std::wstring className;
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy; // dialog units
    std::wstring text;
};

struct DialogSpec {
    std::wstring caption;
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;
    std::wstring fontFace;
    int fontPoints;
    int fontWeight;
    bool fontItalic;
    int fontCharset;
    std::vector<ControlSpec> controls;
};

// One picture of an icon: rows top to bottom, each pixel 0xAARRGGBB; the data outlives the
// program's windows (resource data).
struct Picture {
    int width;
    int height;
    const uint32_t* pixels;
};

// An icon; `key` tells icons apart, null for none.
struct Icon {
    const void* key = nullptr;
    std::vector<Picture> pictures;
};

struct Font {
    const void* key = nullptr; // null: the dialog's own font
    std::wstring face;
    int pointTenths = 0;
};

// How a window asked for its colours is to be drawn; `custom` false: the system's colours.
struct Colours {
    bool custom = false;
    uint32_t text = 0; // 0x00BBGGRR
    int bkMode = 0;
    uint32_t background = 0;
    const void* brushKey = nullptr;
    uint32_t brushColour = 0;
};

// What the minimised dialog's paint draws.
struct IconicPaint {
    bool eraseBackground = false;
    struct Placed {
        int x;
        int y;
        Icon icon;
    };
    std::vector<Placed> icons;
};

struct MenuItem {
    bool separator;
    uintptr_t id;
    std::wstring text;
};

enum class Input { Escape, Enter, SystemCommand, Clicked };

// What the real windows report, from their window procedures.
class Events {
public:
    virtual ~Events() = default;
    // User input for the framework; `value` is the system command or the clicked control's id.
    virtual void Received(Cookie target, Input input, uintptr_t value) = 0;
    // A control (or the dialog) is about to draw and asks for its colours.
    virtual Colours ColoursFor(Cookie window) = 0;
    virtual IconicPaint PaintIconic(Cookie dialog) = 0;
    virtual Icon DragIcon(Cookie dialog) = 0;
    virtual intptr_t DeviceChange(Cookie dialog, uintptr_t event, intptr_t data) = 0;
    // Wake was called: calls from other threads wait to be run.
    virtual void Woken() = 0;
};

// Prepares the common controls and the wake-up window on the calling thread.
bool Start(Events* events);
void Stop();

// Creates a dialog from its template data, hidden and centred over `owner` (the screen when
// there is none or it is hidden); the handles of its controls, in template order, go to
// `controls`. Null when the platform refused.
Handle CreateDialogWindow(const DialogSpec& spec, Handle owner, Cookie dialog,
                          const std::vector<Cookie>& controlCookies, std::vector<Handle>& controls);
// Takes the dialog down; its windows report nothing more.
void DestroyDialogWindow(Handle dialog);

void ClientSize(Handle window, int& width, int& height);
void SetText(Handle window, const std::wstring& text);
void SetVisible(Handle window, bool visible);
void SetIconic(Handle dialog, bool iconic);
void SetEnabled(Handle window, bool enabled);
void SetProgressRange(Handle bar, int low, int high);
void SetProgressPosition(Handle bar, int position);
void SetFont(Handle control, const Font& font);
void SetWindowIcons(Handle dialog, const Icon& big, const Icon& small);
void SetPicture(Handle iconControl, const Icon& icon);
// The system menu with the program's entries after the system's own.
void SetSystemMenu(Handle dialog, const std::vector<MenuItem>& appended);

// A modal message box; returns the button pressed, or 0 when EndMessageBox took it down. A null
// caption leaves the title to the platform.
int ShowMessageBox(int serial, Handle owner, const std::wstring& text, const wchar_t* caption,
                   uint32_t style);
void EndMessageBox(int serial);

// Handles one of the platform's events, waiting for one when there is none.
void WaitForEvents();
// Any thread.
void Wake();

int SystemMetric(int index);

} // namespace ui::win32::native
