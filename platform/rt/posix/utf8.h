// Wide strings at the back end's edge: paths and names are UTF-8 on Linux.
#pragma once
#include <string>

namespace rt::posix {

// Characters that are no Unicode scalar value become U+FFFD.
std::string ToUtf8(const std::wstring& text);
// Bytes that are no valid UTF-8 become U+FFFD.
std::wstring FromUtf8(const std::string& text);

} // namespace rt::posix
