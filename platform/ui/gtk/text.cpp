#include "platform/ui/gtk/text.h"

namespace ui::gtk {
namespace {

void Append(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) Append(out, static_cast<char32_t>(c));
    return out;
}

std::wstring FromUtf8(std::string_view text) {
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Continuation bytes after the lead byte, and the lead byte's payload bits.
        int extra = -1;
        char32_t c = 0;
        if (lead < 0x80) {
            extra = 0;
            c = lead;
        } else if ((lead >> 5) == 0x6) {
            extra = 1;
            c = lead & 0x1F;
        } else if ((lead >> 4) == 0xE) {
            extra = 2;
            c = lead & 0x0F;
        } else if ((lead >> 3) == 0x1E) {
            extra = 3;
            c = lead & 0x07;
        }
        bool ok = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string ToMnemonic(std::wstring_view text) {
    std::wstring marked;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'_') {
            marked += L"__";
        } else if (text[i] == L'&' && i + 1 < text.size()) {
            marked += text[i + 1] == L'&' ? L'&' : L'_';
            if (text[i + 1] == L'&') ++i;
        } else {
            marked += text[i];
        }
    }
    return ToUtf8(marked);
}

} // namespace ui::gtk
