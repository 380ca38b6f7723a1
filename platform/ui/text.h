// Conversion of 8-bit text to wide text with a code page. The thread's 8-bit code page is
// Latin-1 here: every byte becomes the code unit of the same value, so ASCII stays ASCII and
// no byte is lost.
#pragma once
#include "platform/wintypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_THREAD_ACP = 3;

// As the platform's: `length` -1 converts up to and including the terminating zero; with
// `wideLength` 0 the result is the number of units needed. 0 when the output is too small.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int length, wchar_t* wide,
                        int wideLength);
