// Outcome counts of a sweep by row (image and fault), phase and column (what the runs showed),
// printable as tables and kept as tab-separated lines so the shards' counts can be merged.
#pragma once
#include "phases.h"

#include <map>
#include <string>
#include <vector>

namespace reliability {

// Columns whose name starts with "max " keep the largest value added, the others add up.
bool IsMaximum(const std::string& column);

// Outcome counts by phase and by a column name (a fault kind, or what the run showed).
class Tally {
public:
    void Add(const std::string& row, Phase phase, const std::string& column, int count = 1);
    int Count(const std::string& row, Phase phase, const std::string& column) const;
    std::vector<std::string> Rows() const;
    // One line per cell: "row<TAB>phase<TAB>column<TAB>count".
    std::string ToTsv() const;
    void AddTsv(const std::string& text);
    // A table per row: a line per phase, a column per column name.
    std::string Table(const std::vector<std::string>& columns) const;
    // Writes the counts where CU_SWEEP_OUT names a directory, as <name>.tsv; Forget drops an
    // older file of that name first, so a shard that fails leaves none behind.
    void Save(const std::string& name) const;
    static void Forget(const std::string& name);

private:
    std::map<std::string, std::map<int, std::map<std::string, int>>> m_counts;
};

} // namespace reliability
