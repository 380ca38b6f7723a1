// Text at the GTK edge: the system's wide strings become UTF-8, and the framework's "&"
// access-key marks become GTK's "_".
#pragma once
#include <string>
#include <string_view>

namespace ui::gtk {

// Code points that UTF-8 cannot carry (surrogates, beyond U+10FFFF) become U+FFFD.
std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

// "&A" marks A as the access key, "&&" is a literal "&"; a literal "_" is doubled.
std::string ToMnemonic(std::wstring_view text);

} // namespace ui::gtk
