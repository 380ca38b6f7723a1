// Text at the GTK edge: the system's wide strings become UTF-8, and the framework's "&"
// access-key marks become GTK's "_".
#pragma once
#include "platform/utf8.h"

#include <string>
#include <string_view>

namespace ui::gtk {

using text::FromUtf8;
using text::ToUtf8;

// "&A" marks A as the access key, "&&" is a literal "&"; a literal "_" is doubled.
std::string ToMnemonic(std::wstring_view text);

} // namespace ui::gtk
