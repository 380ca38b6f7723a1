/*
 * Counts instructions per extension-unit request by running the headless program under callgrind,
 * with collection on only inside CountedUpdate, and then reading callgrind_annotate's inclusive
 * counts. The child's "<updated> <requests>" line is checked before the profile is read. The
 * profile file is deleted on every path that ran valgrind. The inclusive count of CountedUpdate
 * and the sum over the port entries are each divided by the request count, and the system's figure
 * is what is left between them.
 */
#include "bench/instructions.h"

#include "bench/child_process.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace bench {
namespace {

// Where the system calls into the camera; callgrind_annotate's names.
constexpr const char* kPortEntries[] = {
    "ComObject<IBaseFilter>::QueryInterface(",
    "sim::(anonymous namespace)::Control::KsProperty(",
    "ComObject<IKsControl>::Release(",
};

// "  12,811,574 (83.38%)  ???:name(args) [object]" -> 12811574 when the name starts with `entry`.
bool InclusiveOf(const std::string& line, const std::string& entry, double* count) {
    // The name must follow a colon, as in the "file:name" field, so a line that only mentions the
    // entry elsewhere without that colon does not match.
    const size_t colon = line.find(":" + entry);
    if (colon == std::string::npos) return false;
    std::string digits;
    // Only digits before the first parenthesis are kept: "  12,811,574 (83.38%)" yields
    // "12811574", because the percentage's own parenthesis stops the scan before 8338 could be
    // appended.
    for (char c : line.substr(0, line.find('('))) {
        if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.empty()) return false;
    *count = std::stod(digits);
    return true;
}

} // namespace

InstructionCount CountInstructions(int32_t imageSize) {
    InstructionCount c;
    // The pid and the image size in the name keep concurrent runs and the two sizes from writing
    // to one profile.
    const std::string profile = (std::filesystem::temp_directory_path() /
                                 ("camera-updater-callgrind-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(imageSize) + ".out"))
                                    .string();
    // With collection off at start and toggled on CountedUpdate, the camera and device setup in
    // CountOne is not counted.
    const ChildRun counted = RunChild(
        {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + profile, "--collect-atstart=no",
         "--toggle-collect=bench::CountedUpdate*", ProgramDirectory() + "/bench_headless",
         "--instructions=" + std::to_string(imageSize)},
        {}, false);
    int updated = 0;
    if (!counted.started || counted.exitCode != 0 ||
        std::sscanf(counted.out.c_str(), "%d %d", &updated, &c.requests) != 2) {
        c.error = "valgrind did not run";
        std::filesystem::remove(profile);
        return c;
    }
    // A positive request count is also what keeps the divisions at the end away from zero.
    if (updated != 1 || c.requests <= 0) {
        c.error = "the update failed";
        std::filesystem::remove(profile);
        return c;
    }
    const ChildRun annotated =
        RunChild({"callgrind_annotate", "--inclusive=yes", "--auto=no", "--threshold=100", profile},
                 {}, false);
    std::filesystem::remove(profile);
    double total = -1;
    double camera = 0;
    int entriesFound = 0;
    std::istringstream lines(annotated.out);
    std::string line;
    while (std::getline(lines, line)) {
        double count = 0;
        // Only the first line naming CountedUpdate sets the total.
        if (total < 0 && InclusiveOf(line, "bench::CountedUpdate(", &count)) total = count;
        for (const char* entry : kPortEntries) {
            if (InclusiveOf(line, entry, &count)) {
                camera += count;
                ++entriesFound;
            }
        }
    }
    // The number of matching lines must equal the number of entries, so a missing entry, or an
    // entry listed twice, rejects the profile.
    if (total <= 0 || entriesFound != static_cast<int>(std::size(kPortEntries))) {
        c.error = "profile without the port's entries";
        return c;
    }
    c.measured = true;
    c.whole = total / c.requests;
    c.camera = camera / c.requests;
    // The system's share is whatever lies above the port.
    c.system = c.whole - c.camera;
    return c;
}

} // namespace bench
