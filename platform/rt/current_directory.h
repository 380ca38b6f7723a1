// The process's current directory, as the platform's GetCurrentDirectoryW gives it.
#pragma once
#include "platform/wintypes.h"

// Copies the current directory with its terminating zero into `buffer` of `length` units and
// returns the number of units copied, without the zero; when it does not fit, the length it
// needs with the zero; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD length, wchar_t* buffer);

namespace rt {

// The most units, with the terminating zero, that a current directory the system searches may
// take: paths on Windows end at 260 units there, a Linux path has no such limit (0).
#ifdef _WIN32
inline constexpr DWORD kCurrentDirectoryLimit = 260;
#else
inline constexpr DWORD kCurrentDirectoryLimit = 0;
#endif

} // namespace rt
