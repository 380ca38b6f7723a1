// Memory of the whole program over a 128 KiB update, as a user's machine sees it: each program
// is started on its own and measured from outside, the headless one built without GTK, the
// GTK one as the first client of a fresh X server and again on that server once warm.
#pragma once
#include <string>
#include <vector>

namespace bench {

struct MemoryFigure {
    std::string label;
    std::string error; // empty when measured
    long peakRssKb = 0;
    long peakPssKb = 0;
};

std::vector<MemoryFigure> MeasureMemory(bool withGtk);

// The child side of the GTK figure: this program run as "--whole-program=gtk".
inline constexpr char kGtkChildFlag[] = "--whole-program=gtk";

} // namespace bench
