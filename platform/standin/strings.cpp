#include "platform/devenum/devenum.h"

#include <cstring>
#include <new>

// The platform's string allocator, for back ends that are not Windows.
// A string is one block: its length in characters, then the characters and a closing NUL.
namespace {
struct Header {
    UINT length;
};
constexpr size_t kPrefix = sizeof(Header) > alignof(wchar_t) ? sizeof(Header) : alignof(wchar_t);

char* BlockOf(BSTR text) {
    return reinterpret_cast<char*>(text) - kPrefix;
}
} // namespace

BSTR SysAllocStringLen(const wchar_t* text, UINT length) {
    char* block = new (std::nothrow) char[kPrefix + (size_t{length} + 1) * sizeof(wchar_t)];
    if (!block) return nullptr;
    const Header header{length};
    std::memcpy(block, &header, sizeof header);
    auto* chars = reinterpret_cast<wchar_t*>(block + kPrefix);
    if (text)
        std::memcpy(chars, text, length * sizeof(wchar_t));
    else
        std::memset(chars, 0, length * sizeof(wchar_t));
    chars[length] = L'\0';
    return chars;
}

void SysFreeString(BSTR text) {
    if (text) delete[] BlockOf(text);
}

UINT SysStringLen(BSTR text) {
    if (!text) return 0;
    Header header;
    std::memcpy(&header, BlockOf(text), sizeof header);
    return header.length;
}
