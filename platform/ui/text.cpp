/*
 * Widens 8-bit text one byte at a time as Latin-1, ignoring the code page and flags.
 */
#include "platform/ui/text.h"

#include <cstring>

int MultiByteToWideChar(UINT, DWORD, const char* text, int length, wchar_t* wide, int wideLength) {
    if (!text || length == 0 || length < -1 || wideLength < 0) return 0;
    // With -1 the count includes the terminator: "ab" gives 3.
    const size_t count = length == -1 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    if (wideLength == 0) return static_cast<int>(count);
    if (!wide || count > static_cast<size_t>(wideLength)) return 0;
    for (size_t i = 0; i < count; ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
    return static_cast<int>(count);
}
