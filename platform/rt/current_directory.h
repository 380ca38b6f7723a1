// The process's current directory, as the platform's GetCurrentDirectoryW gives it.
#pragma once
#include "platform/wintypes.h"

// Copies the current directory with its terminating zero into `buffer` of `length` units and
// returns the number of units copied, without the zero; when it does not fit, the length it
// needs with the zero; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD length, wchar_t* buffer);
