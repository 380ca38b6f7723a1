// The program's manifest: common controls 6 with visual styles, no elevation, not scaled by the
// system.
#pragma once
#include <string>
#include <string_view>

namespace res {

// `architecture` is the processor architecture of the program ("x86", "amd64"): a manifest
// naming another one keeps the program from starting.
std::string Manifest(std::string_view architecture);

} // namespace res
