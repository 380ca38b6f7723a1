/*
 * Measures the whole program's peak memory by starting it as a child process. Each figure takes
 * the higher of two values: the peak the child reports itself as it ends, and the peak seen from
 * outside while it ran. The headless figure is always attempted. The two GTK figures run only when
 * GTK is available and a private Xvfb reports its display. Both GTK runs use that same server, so
 * the second one finds it already used.
 */
#include "bench/memory.h"

#include "bench/child_process.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

// sscanf must read all four numbers. A run that prints them but did not update keeps its memory
// numbers and carries "update failed" as its error.
MemoryFigure Measure(const std::string& label, const std::vector<std::string>& argv,
                     const std::vector<std::string>& env) {
    MemoryFigure f;
    f.label = label;
    const ChildRun run = RunChild(argv, env, true);
    int updated = 0, requests = 0;
    long hwmKb = 0, pssKb = 0;
    if (!run.started || run.exitCode != 0 ||
        std::sscanf(run.out.c_str(), "%d %d %ld %ld", &updated, &requests, &hwmKb, &pssKb) != 4)
        f.error = "did not run";
    else if (updated != 1)
        f.error = "update failed";
    // The program's own figures as it ended, or higher ones seen while it ran.
    f.peakRssKb = std::max(hwmKb, run.peakRssKb);
    f.peakPssKb = std::max(pssKb, run.peakPssKb);
    return f;
}

// A virtual X server of its own, ended with this object.
class XServer {
public:
    // With -displayfd, Xvfb chooses a free display and writes its number to the pipe. The parent's
    // copy of the write end is closed so that the read can end.
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = StartChild({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                            "-noreset", "-screen", "0", "1280x1024x24"},
                           {}, -1);
        ::close(fds[1]);
        // The server writes its display number once it accepts clients.
        pollfd ready{fds[0], POLLIN, 0};
        // The buffer is zeroed and at most 15 bytes are read, so atoi always sees a terminated
        // string.
        char number[16] = {};
        // This waits up to ten seconds. On a timeout, an error or an empty read, m_display stays
        // empty, and MeasureMemory then reports "no Xvfb".
        if (m_pid && ::poll(&ready, 1, 10000) == 1 && ::read(fds[0], number, sizeof number - 1) > 0)
            m_display = std::string(":").append(std::to_string(std::atoi(number)));
        ::close(fds[0]);
    }
    // The server is terminated and reaped even when its display was never read, so no server
    // outlives the measurements.
    ~XServer() {
        if (!m_pid) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Copying is deleted so that only one object kills and waits for the process.
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

} // namespace

std::vector<MemoryFigure> MeasureMemory(bool withGtk) {
    const std::string dir = ProgramDirectory();
    std::vector<MemoryFigure> figures{Measure("headless program, built without GTK",
                                              {dir + "/bench_headless", "--whole-program"}, {})};
    const std::string fresh = "GTK program, first GTK client of a fresh X server";
    const std::string warm = "GTK program, on that server after it (as on a desktop)";
    if (!withGtk) {
        figures.push_back({fresh, "not built"});
        figures.push_back({warm, "not built"});
        return figures;
    }
    XServer server;
    if (server.Display().empty()) {
        figures.push_back({fresh, "no Xvfb"});
        figures.push_back({warm, "no Xvfb"});
        return figures;
    }
    // The GTK figure re-runs the bench binary itself in child mode, so the memory measured is the
    // updater's and not the benchmarks'.
    const std::vector<std::string> gtk{dir + "/update_bench", kGtkChildFlag};
    const std::vector<std::string> env{"DISPLAY=" + server.Display(), "GDK_BACKEND=x11"};
    figures.push_back(Measure(fresh, gtk, env));
    // This is the same server with the same environment as the previous run.
    figures.push_back(Measure(warm, gtk, env));
    return figures;
}

} // namespace bench
