// A figure over repeated runs: its median and the range it moved in.
#pragma once
#include <algorithm>
#include <vector>

namespace bench {

// How many times a timed figure is measured.
inline constexpr int kRuns = 9;

struct Spread {
    bool measured = false;
    double median = 0;
    double min = 0;
    double max = 0;
};

// The value at `fraction` of the sorted values (nearest rank); 0 for none.
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

inline Spread SpreadOf(const std::vector<double>& values) {
    Spread s;
    if (values.empty()) return s;
    s.measured = true;
    s.median = Percentile(values, 0.5);
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    return s;
}

} // namespace bench
