// Programs the table measures from outside: started, their output read, their memory sampled
// while they run, and their peak resident set as the kernel accounts it when they end.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

struct ChildRun {
    bool started = false;
    int exitCode = -1; // -1: killed by a signal or not started
    std::string out;
    // Sampled every millisecond while it runs: the kernel's high-water mark of its resident
    // set, and the highest proportional set size seen.
    long peakRssKb = 0;
    long peakPssKb = 0;
};

// Runs `argv` with `env` (NAME=value) added to this process's environment, to its end. Its
// standard error is dropped. Its memory is sampled only when asked.
ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                  bool sampleMemory);

// A memory figure of a process ("self" for this one) in KiB: a field of /proc/<pid>/status
// (VmHWM) or of /proc/<pid>/smaps_rollup (Pss); 0 when it cannot be read.
long ProcKb(const std::string& pid, const char* file, const char* field);

// What a measured program prints as it ends: "<updated> <requests> <VmHWM> <Pss>" (KiB).
void PrintEndReport(bool updated, int requests);

// Starts `argv` with its standard output on `outFd` (-1: dropped); 0 when it could not start.
pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 int outFd);

// The directory of this program, where the programs it measures are built.
std::string ProgramDirectory();

} // namespace bench
