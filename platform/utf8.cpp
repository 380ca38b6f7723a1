/*
 * Converts between wide strings and UTF-8, either strictly or in a name mode that keeps
 * undecodable bytes. Encode first joins UTF-16 surrogate pairs where wchar_t is two bytes, then
 * Append writes each character. Decode gathers 32-bit characters, then splits them into pairs
 * where needed. In name mode a bad byte b becomes the character 0xDC00 + b, and Encode turns that
 * character back into b.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace text {
namespace {
constexpr char32_t kReplacement = 0xFFFD;
// A byte that is no UTF-8 kept in a name: U+DC80 to U+DCFF, never a character of valid text.
constexpr char32_t kEscapedByte = 0xDC00;

bool IsEscapedByte(char32_t c) {
    return c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF;
}

bool IsScalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Writes the shortest form, which is one byte below 0x80, two below 0x800, three below 0x10000 and
// else four. For example U+00E9 gives 0xC3 0xA9. Non-scalars are replaced first, so the four-byte
// branch never sees more than 0x10FFFF.
void Append(std::string& out, char32_t c) {
    if (!IsScalar(c)) c = kReplacement;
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

std::string Encode(std::wstring_view text, bool names) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        // Where wide strings are UTF-16, a surrogate pair is one character.
        if constexpr (sizeof(wchar_t) == 2) {
            // Only a high surrogate followed by a low one is joined. For example 0xD83D 0xDE00
            // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired one goes on unchanged.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
                const char32_t low = static_cast<char32_t>(text[i + 1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    ++i;
                }
            }
        }
        if (names && IsEscapedByte(c))
            out += static_cast<char>(c - kEscapedByte);
        else
            Append(out, c);
    }
    return out;
}

std::wstring Decode(std::string_view text, bool names) {
    std::u32string chars;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        // The lead byte fixes how many continuation bytes follow and the smallest value that
        // length may hold, so an overlong form such as 0xC0 0x80 fails below.
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
            minimum = 0x10000;
        } else {
            chars += names ? kEscapedByte + lead : kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        for (; j < text.size() && j <= i + static_cast<size_t>(extra); ++j) {
            const auto byte = static_cast<uint8_t>(text[j]);
            if ((byte & 0xC0) != 0x80) break;
            c = (c << 6) | (byte & 0x3F);
        }
        // Fails on a short sequence, an overlong form, a surrogate or a value above 0x10FFFF, such
        // as any lead from 0xF5 to 0xF7.
        if (j != i + 1 + static_cast<size_t>(extra) || c < minimum || !IsScalar(c)) {
            if (names) { // each byte on its own, so the name comes back byte for byte
                chars += kEscapedByte + lead;
                ++i;
                continue;
            }
            chars += kReplacement;
            // Skips the lead and the continuation bytes already read, so a truncated 0xE2 0x82 at
            // the end yields one U+FFFD, not two.
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        chars += c;
        i = j;
    }
    std::wstring out;
    for (char32_t c : chars) {
        // For example 0x1F600 becomes 0xD83D then 0xDE00. Where wchar_t is wider, each character
        // is stored as it is.
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0x10000) {
                c -= 0x10000;
                out += static_cast<wchar_t>(0xD800 + (c >> 10));
                out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
                continue;
            }
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

} // namespace

std::string ToUtf8(std::wstring_view text) {
    return Encode(text, false);
}

std::wstring FromUtf8(std::string_view text) {
    return Decode(text, false);
}

std::string ToNativeName(std::wstring_view name) {
    return Encode(name, true);
}

std::wstring FromNativeName(std::string_view name) {
    return Decode(name, true);
}

} // namespace text
