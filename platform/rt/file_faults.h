// Faults of the file back ends, for tests.
#pragma once
#include "platform/rt/files.h"

#include <cstdint>
#include <vector>

namespace rt {

// From now on CFile::Read delivers at most `bytes` bytes; a negative value lifts the limit.
void LimitFileReadsForTests(int64_t bytes);

// From now on every directory search lists these entries, in this order, whatever the directory
// holds (files are still opened by their path); an empty list gives back the real listing.
void ListEntriesForTests(std::vector<FindData> entries);

} // namespace rt
