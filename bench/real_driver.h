// The figures of the run through the real uvcvideo driver (scripts/usb-e2e), one per line as
// "name value unit".
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct DriverFigure {
    std::string name;
    std::string value;
    std::string unit;
};

// Empty when the run has not written its file.
std::optional<std::vector<DriverFigure>> ReadDriverFigures(const std::string& path);

} // namespace bench
