// Merges the outcome counts that the sweep shards left in a directory and prints one table per
// sweep; also writes them to summary.txt there.
#include "tally.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// One kind of sweep in the summary: every .tsv file whose name starts with prefix is merged into
// one Tally and printed under title, in the given columns.
struct Sweep {
    const char* prefix;
    const char* title;
    std::vector<std::string> columns;
    // When set: the share of `rateOver` that `rateOf` makes, per phase.
    const char* rateOf = nullptr;
    const char* rateOver = nullptr;
};

// The prefixes match the names the sweeps pass to Tally::Save. The corruption sweep names its
// files "corruption-<case>-<shard>", so all of its cases and shards merge into one table with a
// row per image and fault. Only that entry asks for a rate.
const Sweep kSweeps[] = {
    {"sweep-64K-",
     "Fault at request k, 64 KiB image",
     {"complete", "failed", "refused", "other", "false success", "false alarm", "max ms"}},
    {"sweep-128K-",
     "Fault at request k, 128 KiB image",
     {"complete", "failed", "refused", "other", "false success", "false alarm", "max ms"}},
    {"corruption-",
     "Silent corruption of request k",
     {"runs", "complete", "false success", "failed", "false alarm", "refused"},
     "false success",
     "runs"},
    {"removal-", "Camera pulled out after request k", {"sound", "unsound"}},
    {"async-",
     "Removal and confirmed close from the user-interface thread after request k",
     {"runs", "sound", "after the end", "unsound", "max run on"}},
    {"repeating-",
     "Faults that repeat, by the phase of the first fault",
     {"runs", "complete", "failed", "refused", "other", "false success", "hang"}},
};

} // namespace

// A wrong argument count prints the usage line and exits with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sweep_summary DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::ostringstream out;
    for (const Sweep& sweep : kSweeps) {
        reliability::Tally tally;
        int files = 0;
        std::error_code error;
        // With the error_code overload, a missing or unreadable directory gives an empty loop
        // instead of an exception, so every sweep is skipped.
        for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
            const std::string file = entry.path().filename().string();
            // The ".tsv" check keeps summary.txt, which is written into the same directory, from
            // ever being read back in.
            if (file.rfind(sweep.prefix, 0) != 0 || entry.path().extension() != ".tsv") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // Merging goes through Add, so counts from different shards for the same row, phase
            // and column add up, while "max " columns keep the largest value.
            tally.AddTsv(text.str());
            ++files;
        }
        // A sweep whose files are all absent prints nothing, not even its title.
        if (files == 0) continue;
        out << "== " << sweep.title << " (" << files << " file" << (files > 1 ? "s" : "") << ")\n"
            << tally.Table(sweep.columns);
        if (sweep.rateOf) {
            for (const std::string& row : tally.Rows()) {
                out << row << '\n';
                for (int p = 0; p < reliability::kPhaseCount; ++p) {
                    const auto phase = static_cast<reliability::Phase>(p);
                    const int over = tally.Count(row, phase, sweep.rateOver);
                    // Phases without runs are skipped, which also avoids dividing by zero. For
                    // example, 3 false successes in 40 runs prints 7.5%.
                    if (over == 0) continue;
                    char line[160];
                    std::snprintf(line, sizeof line, "  %s: %s in %.1f%% of the runs\n",
                                  reliability::PhaseName(phase), sweep.rateOf,
                                  100.0 * tally.Count(row, phase, sweep.rateOf) / over);
                    out << line;
                }
            }
        }
        out << '\n';
    }
    std::fputs(out.str().c_str(), stdout);
    // The same text that went to stdout is written to summary.txt in the directory.
    std::ofstream(dir / "summary.txt") << out.str();
    return 0;
}
