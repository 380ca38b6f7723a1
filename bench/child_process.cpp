/*
 * Runs measured programs as child processes with posix_spawnp, using this process's environment
 * with some names replaced, discarding their standard error and piping their standard output back
 * or discarding it. RunChild polls the child every millisecond without blocking. It drains the
 * pipe each time and, when asked, samples the child's peak memory from /proc until waitpid reports
 * that the child has ended. ProcKb reads one field of a /proc file, both for children and for this
 * process, where PrintEndReport uses it.
 */
#include "bench/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench {
namespace {

// The environment with `env`'s names replaced or added.
std::vector<std::string> Environment(const std::vector<std::string>& env) {
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The name keeps its '=' so that "PATH=" never matches "PATHS=…"; an entry without '='
        // gives npos + 1, which is 0, so the name is empty and any added entry replaces it.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : env) replaced |= added.rfind(name, 0) == 0;
        if (!replaced) all.push_back(entry);
    }
    // Added entries go last and are not deduplicated among themselves.
    all.insert(all.end(), env.begin(), env.end());
    return all;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    // The pointers point into `strings`, which must stay alive and unresized while they are used.
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

void Drain(int fd, std::string& out) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
}

} // namespace

pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 int outFd) {
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = Environment(env);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argp[0]. Any failure becomes pid 0, which StartChild's
    // callers take as "not started".
    const int error = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : 0;
}

ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  bool sampleMemory) {
    ChildRun run;
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. Only the copy dup2 makes onto standard
    // output stays open there.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;
    const pid_t pid = StartChild(argv, env, pipeFds[1]);
    ::close(pipeFds[1]);
    if (pid == 0) {
        ::close(pipeFds[0]);
        return run;
    }
    run.started = true;
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    int status = 0;
    while (true) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // Ends when the child is reaped or waitpid fails for any reason other than an
        // interruption.
        if (ended == pid || (ended < 0 && errno != EINTR)) break;
        if (sampleMemory) {
            const std::string id = std::to_string(pid);
            run.peakRssKb = std::max(run.peakRssKb, ProcKb(id, "status", "VmHWM"));
            run.peakPssKb = std::max(run.peakPssKb, ProcKb(id, "smaps_rollup", "Pss"));
        }
        Drain(pipeFds[0], run.out);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Drain(pipeFds[0], run.out);
    ::close(pipeFds[0]);
    // A child ended by a signal keeps exitCode at -1.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

long ProcKb(const std::string& pid, const char* file, const char* field) {
    std::ifstream in("/proc/" + pid + "/" + file);
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

void PrintEndReport(bool updated, int requests) {
    std::printf("%d %d %ld %ld\n", updated ? 1 : 0, requests, ProcKb("self", "status", "VmHWM"),
                ProcKb("self", "smaps_rollup", "Pss"));
}

std::string ProgramDirectory() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink does not terminate the text, hence one byte is kept free. On failure the current
    // directory is used.
    if (n <= 0) return ".";
    path[n] = 0;
    std::string s = path;
    // "/opt/bench/run" gives "/opt/bench".
    return s.substr(0, s.rfind('/'));
}

} // namespace bench
