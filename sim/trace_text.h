// The simulated camera's request trace as text, one request a line, so that a camera served in
// another process and the in-process one can be compared line by line: "S1 1F 10 00 FF" for a
// set of selector 1 with the data it carried, "G1 1F 10 16 00" for a get with the data it
// returned, and " !" after a request that failed. The host driver's own queries of a control's
// info and length take the letters I and L.
#pragma once
#include "sim/camera.h"

#include <cstdint>
#include <string>

namespace sim {

std::string TraceLine(char kind, unsigned selector, const uint8_t* data, size_t length,
                      bool failed = false);
std::string TraceLine(const Request& request);

} // namespace sim
