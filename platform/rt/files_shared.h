// What the file back ends share: the open searches, the listing order and the faults for tests.
// Portable: no system header here or in its source.
#pragma once
#include "platform/rt/files.h"

#include <vector>

namespace rt {

// "." and ".." first, then the other names in character order: the Linux listing's order,
// whatever order the file system keeps them in.
bool ListedBefore(const FindData& a, const FindData& b);

// The entries tests asked every search to list; empty when the real listing counts.
std::vector<FindData> FakeListing();

// Registers a search over `entries`: kInvalidFind when there are none, else a handle for
// FindNext and FindClose with the first entry in `data`.
FindHandle StartSearch(std::vector<FindData> entries, FindData* data);

} // namespace rt
