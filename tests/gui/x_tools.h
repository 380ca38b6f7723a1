// What the GUI tests use to act on the X display from outside, as a user would: xdotool for
// windows, keys and clicks, ImageMagick's import for screenshots. Every call is bounded.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gui {

using namespace std::chrono_literals;

struct ToolResult {
    int exitCode = -1;
    bool timedOut = false;
    std::string out;
};

// Runs a program with its standard output captured; killed when the timeout passes.
ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = 10s);

// A program started in a directory with extra environment variables; killed if it is still
// running when the object goes.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::filesystem::path& directory,
               const std::vector<std::string>& environment);
    bool Running();
    // The exit code once it has ended within the timeout; -1 otherwise.
    int Wait(std::chrono::milliseconds timeout = 10s);

private:
    int m_pid = -1;
    int m_status = -1;
};

// Polls until `ready` holds or the timeout passes; true when it held.
bool PollUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout = 10s);

// Visible top-level windows whose title matches the pattern exactly.
std::vector<unsigned long> VisibleWindows(const std::string& title);
std::string WindowTitle(unsigned long xid);
// Waits until a window with the title is visible; its id goes to `xid`.
bool WaitForWindow(const std::string& title, unsigned long* xid,
                   std::chrono::milliseconds timeout = 10s);

// Focuses the window and types the keys, separated by blanks (xdotool names: "Escape",
// "Tab Return", "alt+F4").
bool PressKeys(unsigned long xid, const std::string& keys);
// Clicks at a point of the window.
bool Click(unsigned long xid, int x, int y);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class Image {
public:
    static std::optional<Image> Load(const std::filesystem::path& png);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb At(int x, int y) const;
    // Pixels of the area (clipped to the image) for which `match` holds.
    int Count(Rect area, const std::function<bool(Rgb)>& match) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Rgb> m_pixels;
};

// A screenshot of the window, kept as a test artefact under the build directory.
std::optional<Image> Capture(unsigned long xid, const std::string& name);
std::filesystem::path ArtefactPath(const std::string& name);

} // namespace gui
