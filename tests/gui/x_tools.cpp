/*
 * Acts on the X display from outside the program under test by running external tools. RunTool
 * spawns a program with its standard output on a pipe and reads until end-of-file or a deadline.
 * It then reaps the child, killing it first on timeout. VisibleWindows, WindowTitle, PressKeys,
 * Click and Capture build xdotool or import command lines on top of it. ChildProcess owns one
 * started program's pid and keeps its exit code once waitpid reports it; Wait and WaitForWindow
 * poll through PollUntil every 20 ms. Image copies a PNG's pixels into a row-major RGB vector that
 * At and Count read.
 */
#include "x_tools.h"

#include "platform/ui/gtk/owned.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The calling process's environment. RunTool passes it on unchanged, and ChildProcess::Start
// appends it after the extra variables.
extern char** environ;

namespace gui {
namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when the scope ends.
class Fd {
public:
    // -1 means no descriptor. Reset closes only a non-negative one and then forgets it, so a
    // second Reset or the destructor never closes the same descriptor twice.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    void Reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// Ties init and destroy of the spawn file actions to a scope, so every early return in RunTool and
// Start releases them.
struct SpawnActions {
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t actions;
};

// std::stoul reads the leading number of one output line and throws std::invalid_argument on a
// line that has none.
unsigned long ParseId(const std::string& text) {
    return std::stoul(text);
}

} // namespace

ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    ToolResult result;
    int fds[2];
    // Both ends are close-on-exec, so the child keeps only the descriptor duplicated onto its
    // standard output. A failed pipe returns the default result, exit code -1.
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    Fd readEnd(fds[0]), writeEnd(fds[1]);

    SpawnActions spawn;
    // dup2 clears close-on-exec on the copy, so in the child the write end survives exec as
    // standard output.
    posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.Get(), STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH, so a bare tool name like xdotool works. On failure, both pipe
    // ends are closed by their Fd owners and no child is waited for.
    if (posix_spawnp(&pid, args[0], &spawn.actions, nullptr, args.data(), environ) != 0)
        return result;
    // The parent's write end must close now. While any writer stays open, read never sees
    // end-of-file, and every run would last until the timeout.
    writeEnd.Reset();

    const auto deadline = Clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        // The remaining wait is recomputed on each turn, so the timeout bounds the whole read
        // rather than each poll. With 10 s given and 3 s spent, poll waits at most 7000 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd p{readEnd.Get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // Any poll that brings no data, whether interrupted, failed or timed out, goes round
        // again, and the deadline check ends the loop.
        if (ready <= 0) continue;
        const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
        // A return of 0 means the child closed its output; a read error also ends reading.
        if (n <= 0) break;
        result.out.append(buffer, static_cast<size_t>(n));
    }
    // Only a timed-out child is killed. Any other child has closed its output, and the blocking
    // waitpid below reaps it even if it is still running.
    if (result.timedOut) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // exitCode stays -1 on a timeout and when the child ended by a signal.
    if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// A child still running is killed and waited for up to 5 s so that it is reaped.
ChildProcess::~ChildProcess() {
    if (m_pid > 0 && Running()) {
        ::kill(m_pid, SIGKILL);
        Wait(5s);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::filesystem::path& directory,
                         const std::vector<std::string>& environment) {
    SpawnActions spawn;
    // The child changes into directory before exec, through the non-portable _np extension of
    // posix_spawn.
    posix_spawn_file_actions_addchdir_np(&spawn.actions, directory.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env(environment);
    // The extra variables come first and the inherited ones are appended without filtering, so one
    // name can appear twice, once from each source.
    for (char** e = environ; *e; ++e) env.push_back(*e); // the first of a name wins
    std::vector<char*> envp;
    // envp points into env's strings, which must stay unchanged until posix_spawn returns.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // Unlike RunTool, posix_spawn does not search PATH, so argv[0] must be a path. Standard output
    // is not redirected, so the child writes to the test's own output.
    if (posix_spawn(&pid, args[0], &spawn.actions, nullptr, args.data(), envp.data()) != 0)
        return false;
    m_pid = pid;
    return true;
}

bool ChildProcess::Running() {
    if (m_pid <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    // 0 from WNOHANG means the child has not ended yet.
    if (r == 0) return true;
    // A reaped child's exit code is kept, or -1 if a signal ended it. m_pid then becomes -1, so
    // later calls return false without calling waitpid again.
    if (r == m_pid) m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
    return false;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    // Running reaps the child, so m_status is set by the time PollUntil reports success. A timeout
    // returns -1, which is also the code of a child killed by a signal.
    if (!PollUntil([&] { return !Running(); }, timeout)) return -1;
    return m_status;
}

bool PollUntil(const std::function<bool()>& ready, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // ready is checked before the deadline, so even a zero timeout checks it once.
        if (ready()) return true;
        if (Clock::now() >= deadline) return false;
        // With the default 10 s timeout, this gives about 500 checks.
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<unsigned long> VisibleWindows(const std::string& title) {
    std::vector<unsigned long> ids;
    const ToolResult r =
        RunTool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    size_t start = 0;
    // Splits the output into one id per line. Empty lines are skipped, and a last line without a
    // newline is still read. A failed or timed-out search yields whatever ids were read.
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        if (end == std::string::npos) end = r.out.size();
        if (end > start) ids.push_back(ParseId(r.out.substr(start, end - start)));
        start = end + 1;
    }
    return ids;
}

bool WaitForWindow(const std::string& title, unsigned long* xid,
                   std::chrono::milliseconds timeout) {
    return PollUntil(
        [&] {
            const std::vector<unsigned long> ids = VisibleWindows(title);
            if (ids.empty()) return false;
            *xid = ids.front();
            return true;
        },
        timeout);
}

std::string WindowTitle(unsigned long xid) {
    std::string title = RunTool({"xdotool", "getwindowname", std::to_string(xid)}).out;
    while (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
}

bool PressKeys(unsigned long xid, const std::string& keys) {
    // windowfocus --sync waits until the window has focus before key runs. --clearmodifiers
    // releases any held modifiers for the keystrokes.
    std::vector<std::string> argv{"xdotool",           "windowfocus", "--sync",
                                  std::to_string(xid), "key",         "--clearmodifiers"};
    size_t start = 0;
    // Splits keys on blanks. Runs of blanks yield no empty arguments, so "Tab  Return" becomes Tab
    // and Return.
    while (start < keys.size()) {
        size_t end = keys.find(' ', start);
        if (end == std::string::npos) end = keys.size();
        if (end > start) argv.push_back(keys.substr(start, end - start));
        start = end + 1;
    }
    // Only exit code 0 counts as success; a timeout leaves -1.
    return RunTool(argv).exitCode == 0;
}

bool Click(unsigned long xid, int x, int y) {
    // --window makes x and y relative to the window. --sync waits for the pointer to arrive before
    // button 1 is clicked.
    return RunTool({"xdotool", "mousemove", "--sync", "--window", std::to_string(xid),
                    std::to_string(x), std::to_string(y), "click", "1"})
               .exitCode == 0;
}

std::optional<Image> Image::Load(const std::filesystem::path& png) {
    GError* error = nullptr;
    const ui::gtk::Owned<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(png.c_str(), &error));
    // The GError is freed at once and its message is not used; only a null pixbuf decides failure.
    if (error) g_error_free(error);
    if (!pixbuf) return std::nullopt;
    Image image;
    image.m_width = gdk_pixbuf_get_width(pixbuf.get());
    image.m_height = gdk_pixbuf_get_height(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    // Only the first three channels of each pixel are copied, so any alpha is dropped. Rows are
    // stepped by stride, which can exceed width times channels.
    const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
    const guchar* data = gdk_pixbuf_read_pixels(pixbuf.get());
    image.m_pixels.reserve(static_cast<size_t>(image.m_width) * image.m_height);
    for (int y = 0; y < image.m_height; ++y)
        for (int x = 0; x < image.m_width; ++x) {
            // With stride 1280 and 4 channels, pixel (2, 1) starts at byte 1288.
            const guchar* p = data + y * stride + x * channels;
            image.m_pixels.push_back({p[0], p[1], p[2]});
        }
    return image;
}

Rgb Image::At(int x, int y) const {
    // A point outside the image reads as {0, 0, 0} rather than failing.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {};
    // Pixels are row-major, so (x, y) sits at index y * width + x.
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

int Image::Count(Rect area, const std::function<bool(Rgb)>& match) const {
    int count = 0;
    // Both loops are clipped to the image. An area at x = -5 with width 10 on a 100-wide image
    // counts columns 0 to 4, and an area wholly outside counts 0.
    for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, m_height); ++y)
        for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, m_width); ++x)
            if (match(At(x, y))) ++count;
    return count;
}

std::filesystem::path ArtefactPath(const std::string& name) {
    // CU_GUI_ARTEFACTS is a build-time definition; the directory is created when it is first
    // needed.
    std::filesystem::path dir = CU_GUI_ARTEFACTS;
    std::filesystem::create_directories(dir);
    std::string prefix;
    // Inside a running test, the file name gets the prefix Suite.Test-, giving
    // Suite.Test-name.png. Outside any test it is just name.png.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        prefix = std::string(info->test_suite_name()) + "." + info->name() + "-";
    return dir / (prefix + name + ".png");
}

std::optional<Image> Capture(unsigned long xid, const std::string& name) {
    const std::filesystem::path path = ArtefactPath(name);
    // import writes the PNG and Image::Load reads it back; the file stays as an artefact either
    // way.
    if (RunTool({"import", "-window", std::to_string(xid), path.string()}).exitCode != 0)
        return std::nullopt;
    return Image::Load(path);
}

} // namespace gui
