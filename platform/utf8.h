// Wide strings at a back end's edge: paths, names and GTK texts are UTF-8 on Linux.
#pragma once
#include <string>
#include <string_view>

namespace text {

// Characters that are no Unicode scalar value become U+FFFD.
std::string ToUtf8(std::wstring_view text);
// Bytes that are no valid UTF-8 become U+FFFD.
std::wstring FromUtf8(std::string_view text);

} // namespace text
