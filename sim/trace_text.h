// The simulated camera's request trace as text, one request a line, so that a camera emulated
// in another process and the in-process one can be compared with diff: "set" or "get", the
// selector, the data in hex (what a set carried, what a get returned), and the status in hex
// when the request failed. Requests outside the register, memory and flash protocol (the
// driver's own queries) use other words and are told apart by them.
#pragma once
#include "sim/camera.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

std::string TraceLine(const std::string& kind, unsigned selector, const uint8_t* data,
                      size_t length, HRESULT status = S_OK);
std::string TraceLine(const Request& request);

} // namespace sim
