// Wide strings at a back end's edge: paths, names and GTK texts are UTF-8 on Linux.
#pragma once
#include <string>
#include <string_view>

namespace text {

// Characters that are no Unicode scalar value become U+FFFD.
std::string ToUtf8(std::wstring_view text);
// Bytes that are no valid UTF-8 become U+FFFD.
std::wstring FromUtf8(std::string_view text);

// A Linux file name is bytes: the bytes that are no valid UTF-8 become U+DC80 to U+DCFF, one
// each, and come back as the same bytes, so any name read from a directory opens again.
std::wstring FromNativeName(std::string_view name);
std::string ToNativeName(std::wstring_view name);

} // namespace text
