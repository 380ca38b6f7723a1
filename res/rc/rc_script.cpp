#include "res/rc/rc_script.h"

#include <cstdio>

namespace res::rc {
namespace {

std::string Hex(uint32_t v, int digits = 8) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(v));
    return buffer;
}

std::string Language(WORD id) {
    return "LANGUAGE " + Hex(id & 0x3FF, 2) + ", " + Hex(id >> 10, 2) + "\n";
}

std::string Num(long v) {
    return std::to_string(v);
}

std::string Dialog(const ui::DialogTemplate& d) {
    std::string s = Language(d.language);
    s += Num(d.id) + " DIALOGEX " + Num(d.x) + ", " + Num(d.y) + ", " + Num(d.cx) + ", " +
         Num(d.cy) + "\n";
    s += "STYLE " + Hex(d.style) + "\n";
    s += "EXSTYLE " + Hex(d.exStyle) + "\n";
    s += "CAPTION " + Quoted(d.caption ? d.caption : L"") + "\n";
    s += "FONT " + Num(d.fontPoints) + ", " + Quoted(d.fontFace ? d.fontFace : L"") + ", " +
         Num(d.fontWeight) + ", " + Num(d.fontItalic ? 1 : 0) + ", " + Hex(d.fontCharset, 2) + "\n";
    s += "BEGIN\n";
    for (const ui::ControlTemplate& c : d.controls) {
        // A control's style is written whole: the script's default visible child style is
        // taken out first, so a hidden control stays hidden.
        const std::string text = c.iconId ? Num(c.iconId) : Quoted(c.text ? c.text : L"");
        s += "    CONTROL " + text + ", " + Num(c.id) + ", " +
             Quoted(c.className ? c.className : L"") + ", NOT 0x50000000 | " + Hex(c.style) + ", " +
             Num(c.x) + ", " + Num(c.y) + ", " + Num(c.cx) + ", " + Num(c.cy) + ", " +
             Hex(c.exStyle) + "\n";
    }
    s += "END\n\n";
    return s;
}

std::string Strings(const ui::StringTable& table) {
    std::string s = Language(table.language);
    s += "STRINGTABLE\nBEGIN\n";
    for (const ui::StringEntry& e : table.strings)
        s += "    " + Num(e.id) + ", " + Quoted(e.text ? e.text : L"") + "\n";
    s += "END\n\n";
    return s;
}

std::string Version(const VersionResource& v) {
    auto four = [](const WORD(&w)[4]) {
        return Num(w[0]) + ", " + Num(w[1]) + ", " + Num(w[2]) + ", " + Num(w[3]);
    };
    std::string s = Language(ui::LANG_ENGLISH_NEUTRAL);
    s += "1 VERSIONINFO\n";
    s += "FILEVERSION " + four(v.fileVersion) + "\n";
    s += "PRODUCTVERSION " + four(v.productVersion) + "\n";
    s += "FILEFLAGSMASK " + Hex(v.fileFlagsMask) + "\n";
    s += "FILEFLAGS " + Hex(v.fileFlags) + "\n";
    s += "FILEOS " + Hex(v.fileOs) + "\n";
    s += "FILETYPE " + Hex(v.fileType) + "\n";
    s += "FILESUBTYPE 0x00000000\n";
    s += "BEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n";
    std::string translations;
    for (const VersionBlock& b : v.blocks) {
        char name[16];
        std::snprintf(name, sizeof name, "%04x%04x", b.language, b.codePage);
        s += "        BLOCK \"" + std::string(name) + "\"\n        BEGIN\n";
        for (const VersionEntry& e : b.entries)
            s += "            VALUE " + Quoted(e.key) + ", " + Quoted(e.value) + "\n";
        s += "        END\n";
        translations += ", " + Hex(b.language, 4) + ", " + Num(b.codePage);
    }
    s += "    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n";
    s += "        VALUE \"Translation\"" + translations + "\n";
    s += "    END\nEND\n";
    return s;
}

} // namespace

std::string Quoted(const std::wstring& text) {
    std::string s = "L\"";
    for (wchar_t c : text) {
        const auto u = static_cast<uint32_t>(c);
        if (c == L'"')
            s += "\"\"";
        else if (c == L'\\')
            s += "\\\\";
        else if (c == L'\n')
            s += "\\n";
        else if (c == L'\t')
            s += "\\t";
        else if (u >= 0x20 && u < 0x7F)
            s += static_cast<char>(c);
        else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%04X", u & 0xFFFF);
            s += buffer;
        }
    }
    return s + "\"";
}

std::string IconFileName(UINT id) {
    return "icon" + std::to_string(id) + ".ico";
}

std::string RcScript(const ui::ResourceModule& module, const VersionResource& version,
                     const ScriptFiles& files) {
    std::string s = "// Written by make-rc from the resource data in res/; do not edit.\n\n";
    for (const ui::DialogTemplate& d : module.dialogs) s += Dialog(d);
    for (const ui::StringTable& t : module.strings) s += Strings(t);
    // The icon is filed under the language the program was first made in.
    for (const ui::IconResource& icon : module.icons) {
        s += Language(ui::LANG_CHINESE_SIMPLIFIED);
        s += Num(icon.id) + " ICON \"" + IconFileName(icon.id) + "\"\n\n";
    }
    s += Language(LANG_ENGLISH_US);
    s += "1 " + Num(RT_MANIFEST) + " \"" + files.manifest + "\"\n\n";
    s += Version(version);
    return s;
}

} // namespace res::rc
