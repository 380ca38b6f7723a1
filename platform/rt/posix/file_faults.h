// Faults of the posix file back end, for tests.
#pragma once
#include <cstdint>

namespace rt::posix {

// From now on CFile::Read delivers at most `bytes` bytes; a negative value lifts the limit.
void LimitFileReadsForTests(int64_t bytes);

} // namespace rt::posix
