// What the tests read and do on the platform's real windows, in plain values: the tests use the
// framework's headers, probe.cpp the platform's.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace probe {

using Handle = void*;

std::wstring ClassName(Handle window);
std::wstring Text(Handle window);
uint32_t Style(Handle window);
int ControlId(Handle window);
bool Visible(Handle window);
bool Enabled(Handle window);
bool Alive(Handle window);
// The top-level window that owns a window (its own for a top-level window without owner).
Handle TopOwner(Handle window);
std::pair<int, int> ProgressRange(Handle bar);
int ProgressPosition(Handle bar);
std::wstring FontFace(Handle control);
bool HasIcons(Handle dialog);
// The last entry of a window's system menu: its id and text.
std::pair<uintptr_t, std::wstring> LastSystemMenuEntry(Handle dialog);

// The colours a control is drawn with: what its dialog answers to WM_CTLCOLORSTATIC.
struct Drawn {
    bool brush = false; // a brush of the dialog's own, not the system's default
    uintptr_t brushHandle = 0;
    uint32_t brushColour = 0;
    uint32_t text = 0;
    uint32_t background = 0;
    int bkMode = 0;
};
Drawn AskColours(Handle control);

// Input as the platform delivers it, posted to the window's queue.
void PostSystemCommand(Handle dialog, uintptr_t command);
void PostKey(Handle window, unsigned virtualKey);

// Runs `call` on the calling (user-interface) thread once the next message box is up, from the
// box's own message loop.
void WhenBoxOpens(std::function<void(Handle box)> call);
std::wstring BoxText(Handle box);
void PressBoxButton(Handle box, int id);

// While it lives, records the caption that each of the program's calls of the platform's
// MessageBoxW passes (none for a null caption), by standing in for the program's import of it.
class BoxCaptionRecorder {
public:
    BoxCaptionRecorder();
    ~BoxCaptionRecorder();
    BoxCaptionRecorder(const BoxCaptionRecorder&) = delete;
    BoxCaptionRecorder& operator=(const BoxCaptionRecorder&) = delete;
    std::vector<std::optional<std::wstring>> Captions() const;
};

} // namespace probe
