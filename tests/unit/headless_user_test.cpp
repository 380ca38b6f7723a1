#include "main/headless_user.h"
#include "platform/rt/files.h"
#include "platform/ui/ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Opened as the programs' stdout is: in text mode.
rt::FilePtr OpenTextOutput(const std::filesystem::path& path) {
#ifdef _WIN32
    return rt::FilePtr(_wfopen(path.c_str(), L"w"));
#else
    return rt::FilePtr(std::fopen(path.c_str(), "w"));
#endif
}

// The boxes' lines are UTF-8, whatever wchar_t holds (UTF-16 on Windows, UTF-32 on Linux), and
// pass a text-mode stream unchanged but for the line ends (compared without '\r', as the Windows
// build's run is compared with the Linux build's).
TEST(HeadlessUser, BoxLinesAreUtf8) {
    struct Case {
        std::wstring text;
        std::string line;
    };
    const Case cases[] = {
        {L"No 64k size fireware\uFF01", "box: No 64k size fireware\xEF\xBC\x81"},
        {L"\u56FA\u4EF6\u66F4\u65B0\u5B8C\u6210", "box: \xE5\x9B\xBA\xE4\xBB\xB6\xE6\x9B\xB4"
                                                  "\xE6\x96\xB0\xE5\xAE\x8C\xE6\x88\x90"},
        {L"caf\u00E9 \U0001F4F7",
         "box: caf\xC3\xA9 \xF0\x9F\x93\xB7"}, // a surrogate pair on Windows
        {L"pulled out \n \t Update falied", "box: pulled out \\n \\t Update falied"},
        {L"lone \xD800"
         L"!",
         "box: lone \xEF\xBF\xBD!"}, // no character: U+FFFD
        {L"lone \xDC41"
         L"!",
         "box: lone \xEF\xBF\xBD!"},
    };
    TempDir dir;
    const std::filesystem::path path = TempDir::NativeOf(dir.PathOf(L"seen"));
    {
        rt::FilePtr out = OpenTextOutput(path);
        ASSERT_TRUE(out);
        ui::headless::ScopedHeadless ui;
        program::PlayHeadlessUser(ui.backend, out.get());
        for (const Case& c : cases) AfxMessageBox(c.text.c_str(), MB_OK);
    }
    std::ifstream in(path, std::ios::binary);
    std::string seen(std::istreambuf_iterator<char>(in), {});
    seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
    std::string expected;
    for (const Case& c : cases) expected += c.line + "\n";
    EXPECT_EQ(seen, expected);
}

} // namespace
