// Instructions per extension-unit request, counted by callgrind over one whole update of the
// program built without GTK: the system's own (everything above the extension-unit port) and
// the simulated camera's (everything below it: the filter's QueryInterface, the control's
// KsProperty and Release).
#pragma once
#include <cstdint>
#include <string>

namespace bench {

struct InstructionCount {
    bool measured = false;
    std::string error;
    int requests = 0;
    double whole = 0; // per request
    double camera = 0;
    double system = 0;
};

InstructionCount CountInstructions(int32_t imageSize);

} // namespace bench
