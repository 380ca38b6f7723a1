/*
 * Converts a framework label with "&" access-key marks into GTK mnemonic text in UTF-8.
 */
#include "platform/ui/gtk/text.h"

namespace ui::gtk {

std::string ToMnemonic(std::wstring_view text) {
    std::wstring marked;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'_') {
            marked += L"__";
        } else if (text[i] == L'&' && i + 1 < text.size()) {
            // "&&" yields one "&"; "&A" yields "_" and the next turn copies A. A lone trailing "&"
            // is copied as written.
            marked += text[i + 1] == L'&' ? L'&' : L'_';
            if (text[i + 1] == L'&') ++i;
        } else {
            marked += text[i];
        }
    }
    return ToUtf8(marked);
}

} // namespace ui::gtk
