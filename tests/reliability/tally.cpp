/*
 * Keeps counts in nested ordered maps keyed by row, phase number and column. Add merges each value
 * by summing, or by keeping the largest for "max " columns. ToTsv and AddTsv write and read the
 * same line format, so files written by Save in separate shards can be merged by reading each one
 * with AddTsv. Table prints a grid per row, and its "all" line combines the phases by the same
 * rule Add uses. Save and Forget take their path from CU_SWEEP_OUT and do nothing when it is
 * unset.
 */
#include "tally.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace reliability {
namespace {

// An empty result means no output directory, and Save and Forget then touch no file.
std::string OutPath(const std::string& name) {
    const char* dir = std::getenv("CU_SWEEP_OUT");
    return dir && *dir ? std::string(dir) + "/" + name + ".tsv" : std::string();
}

} // namespace

bool IsMaximum(const std::string& column) {
    return column.rfind("max ", 0) == 0;
}

// operator[] creates a missing cell at 0 before merging. For a "max ms" column, adding 12 and then
// 7 leaves 12; any other column would hold 19.
void Tally::Add(const std::string& row, Phase phase, const std::string& column, int count) {
    int& cell = m_counts[row][static_cast<int>(phase)][column];
    cell = IsMaximum(column) ? std::max(cell, count) : cell + count;
}

// Uses find at every level so that reading never creates cells. Without that, Rows and Table would
// gain rows and phases that hold nothing.
int Tally::Count(const std::string& row, Phase phase, const std::string& column) const {
    auto r = m_counts.find(row);
    if (r == m_counts.end()) return 0;
    auto p = r->second.find(static_cast<int>(phase));
    if (p == r->second.end()) return 0;
    auto c = p->second.find(column);
    return c == p->second.end() ? 0 : c->second;
}

std::vector<std::string> Tally::Rows() const {
    std::vector<std::string> rows;
    for (const auto& [row, phases] : m_counts) rows.push_back(row);
    return rows;
}

// The phase is written as its number. Because the maps are ordered, lines come out sorted by row,
// then phase, then column.
std::string Tally::ToTsv() const {
    std::ostringstream out;
    for (const auto& [row, phases] : m_counts)
        for (const auto& [phase, columns] : phases)
            for (const auto& [column, count] : columns)
                out << row << '\t' << phase << '\t' << column << '\t' << count << '\n';
    return out.str();
}

// Lines with fewer than four tab-separated fields are skipped. The count runs to the end of the
// line.
void Tally::AddTsv(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string row, phase, column, count;
        if (!std::getline(fields, row, '\t') || !std::getline(fields, phase, '\t') ||
            !std::getline(fields, column, '\t') || !std::getline(fields, count))
            continue;
        // A phase number outside 0 to kPhaseCount-1 drops the line. Valid lines go through Add, so
        // merged files keep the sum and maximum rules.
        const int p = std::atoi(phase.c_str());
        if (p < 0 || p >= kPhaseCount) continue;
        Add(row, static_cast<Phase>(p), column, std::atoi(count.c_str()));
    }
}

// The header line is repeated for every row.
std::string Tally::Table(const std::vector<std::string>& columns) const {
    std::ostringstream out;
    char cell[64];
    for (const auto& [row, phases] : m_counts) {
        out << row << '\n';
        std::snprintf(cell, sizeof cell, "  %-17s", "phase");
        out << cell;
        for (const std::string& column : columns) {
            std::snprintf(cell, sizeof cell, " %13s", column.c_str());
            out << cell;
        }
        out << '\n';
        std::vector<int> sums(columns.size(), 0);
        for (int p = 0; p < kPhaseCount; ++p) {
            // Only whether the phase has any cell is checked, so a phase counted only in columns
            // not asked for prints a line of zeros.
            if (!phases.count(p)) continue;
            std::snprintf(cell, sizeof cell, "  %-17s", PhaseName(static_cast<Phase>(p)));
            out << cell;
            for (size_t c = 0; c < columns.size(); ++c) {
                const int n = Count(row, static_cast<Phase>(p), columns[c]);
                // The "all" line combines phases as Add does: a "max ms" column holding 40 and 75
                // shows 75, not 115.
                sums[c] = IsMaximum(columns[c]) ? std::max(sums[c], n) : sums[c] + n;
                std::snprintf(cell, sizeof cell, " %13d", n);
                out << cell;
            }
            out << '\n';
        }
        std::snprintf(cell, sizeof cell, "  %-17s", "all");
        out << cell;
        for (int n : sums) {
            std::snprintf(cell, sizeof cell, " %13d", n);
            out << cell;
        }
        out << '\n';
    }
    return out.str();
}

// The stream is a temporary that is closed at the end of the statement. A file that cannot be
// opened is skipped without a report.
void Tally::Save(const std::string& name) const {
    const std::string path = OutPath(name);
    if (!path.empty()) std::ofstream(path) << ToTsv();
}

// Removing a file that does not exist fails quietly, and the result is ignored.
void Tally::Forget(const std::string& name) {
    const std::string path = OutPath(name);
    if (!path.empty()) std::remove(path.c_str());
}

} // namespace reliability
