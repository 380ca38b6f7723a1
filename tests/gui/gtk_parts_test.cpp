// The GTK back end's own arithmetic and text handling, without a window.
#include "platform/ui/gdi.h"
#include "platform/ui/gtk/control_look.h"
#include "platform/ui/gtk/dialog_units.h"
#include "platform/ui/gtk/message_box.h"
#include "platform/ui/gtk/text.h"

#include <gtest/gtest.h>

namespace {

using namespace ui::gtk;

// Each expected value is a*b/c rounded to the nearest whole number, with halves moved away from
// zero: 6/4 = 1.5 gives 2 and -6/4 = -1.5 gives -2. The last case checks that 32767 * 32767 =
// 1073676289 comes out whole.
TEST(GtkParts, MulDivRoundsHalfAwayFromZero) {
    const struct {
        int a, b, c, expected;
    } cases[] = {
        {139, 7, 4, 243}, // 243.25
        {13, 15, 8, 24},  // 24.375
        {1, 6, 4, 2},     // 1.5 rounds up
        {-1, 6, 4, -2},   // and away from zero below it
        {3, 5, -2, -8},   // -7.5
        {7, 1, 0, 0},     // no divisor: nothing
        {0x7FFF, 0x7FFF, 1, 0x3FFF0001},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// Horizontal values scale by the base width over 4 and vertical ones by the base height over 8,
// each rounded like MulDiv. So a 7x15 base turns 39,18,139,13 into 68,34,243,24.
TEST(GtkParts, DialogUnitsScaleByTheFontsBaseUnits) {
    const PixelRect r = DialogToPixels(39, 18, 139, 13, BaseUnits{7, 15});
    EXPECT_EQ(r.x, 68);      // 39 * 7 / 4 = 68.25
    EXPECT_EQ(r.y, 34);      // 18 * 15 / 8 = 33.75
    EXPECT_EQ(r.width, 243); // 139 * 7 / 4 = 243.25
    EXPECT_EQ(r.height, 24); // 13 * 15 / 8 = 24.375
}

// A single & marks the access key and becomes _, while && is a literal &. An underscore is doubled
// so that GTK shows it as itself, and a trailing & has nothing to mark, so it stays. So &&&B reads
// as a literal & followed by the key B.
TEST(GtkParts, AccessKeysBecomeGtkMnemonics) {
    const struct {
        const wchar_t* text;
        const char* expected;
    } cases[] = {
        {L"About Vaneo Camera Updater(&A)...", "About Vaneo Camera Updater(_A)..."},
        {L"Save && quit", "Save & quit"},
        {L"snake_case", "snake__case"},
        {L"trailing &", "trailing &"},
        {L"&&&B", "&_B"},
        {L"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToMnemonic(c.text), c.expected);
}

// The round trip has to give back the same wide string, including a character above 0xFFFF.
TEST(GtkParts, WideTextCrossesToUtf8AndBack) {
    const std::wstring text = L"No 64k size fireware\xFF01 \x5E94\x7528 \x1F4F7";
    const std::string utf8 = ToUtf8(text);
    EXPECT_EQ(utf8, "No 64k size fireware\xEF\xBC\x81 \xE5\xBA\x94\xE7\x94\xA8 \xF0\x9F\x93\xB7");
    EXPECT_EQ(FromUtf8(utf8), text);
    // What UTF-8 cannot carry, or what is not UTF-8, becomes the replacement character.
    EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(ToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), "\xEF\xBF\xBD");
    // Each malformed sequence becomes one replacement character, and the valid text around it
    // survives, as the b after the bad byte shows.
    EXPECT_EQ(FromUtf8("a\xC3"), L"a\xFFFD");
    EXPECT_EQ(FromUtf8("\xFF"
                       "b"),
              L"\xFFFD"
              L"b");
}

// Closing the window instead of pressing a button gives OK for a box that has only OK, and Cancel
// once a Cancel button exists. The icon flag leaves the answer as it is.
TEST(GtkParts, BoxAnswersFollowItsButtons) {
    const struct {
        UINT style;
        int response;
        int answer;
    } cases[] = {
        {MB_OK, IDOK, IDOK},
        {MB_OK, GTK_RESPONSE_DELETE_EVENT, IDOK},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_OKCANCEL, GTK_RESPONSE_DELETE_EVENT, IDCANCEL},
        {MB_OKCANCEL | MB_ICONWARNING, IDOK, IDOK},
    };
    for (const auto& c : cases) EXPECT_EQ(AnswerFor(c.style, c.response), c.answer);
}

// Empty text and background mean the theme's colours are kept. Only the last case, a brush created
// here, gives back the colours that came with it.
TEST(GtkParts, OnlyABrushOfTheProgramsOwnOverridesTheThemesColours) {
    CBrush green;
    ASSERT_TRUE(green.CreateSolidBrush(RGB(0, 255, 0)));
    const struct {
        const char* name;
        ui::Colours colours;
        std::optional<COLORREF> text, background;
    } cases[] = {
        {"never asked", {}, std::nullopt, std::nullopt},
        // The default handler's black text goes with the system brush: on a dark theme that
        // would be black on dark grey.
        {"system brush",
         {true, CTLCOLOR_STATIC, RGB(0, 0, 0), OPAQUE, RGB(240, 240, 240),
          GetSysColorBrush(COLOR_BTNFACE)},
         std::nullopt,
         std::nullopt},
        {"no brush",
         {true, CTLCOLOR_STATIC, RGB(0, 0, 0), OPAQUE, 0, nullptr},
         std::nullopt,
         std::nullopt},
        {"own brush",
         {true, CTLCOLOR_STATIC, RGB(0, 0, 0), TRANSPARENT, RGB(0, 255, 0), green},
         RGB(0, 0, 0),
         RGB(0, 255, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Look look = LookFromColours(c.colours);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.background, c.background);
    }
}

} // namespace
