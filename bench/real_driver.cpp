/*
 * Reads the driver figures file, one entry per line. A file that cannot be opened gives nullopt,
 * while an empty file gives an empty list.
 */
#include "bench/real_driver.h"

#include <fstream>
#include <sstream>

namespace bench {

std::optional<std::vector<DriverFigure>> ReadDriverFigures(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::vector<DriverFigure> figures;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        DriverFigure f;
        // A line with fewer than two words is skipped. The unit is the rest of the line, spaces
        // included.
        if (!(words >> f.name >> f.value)) continue;
        std::getline(words >> std::ws, f.unit);
        figures.push_back(f);
    }
    return figures;
}

} // namespace bench
