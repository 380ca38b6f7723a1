/*
 * Builds the string table in neutral English and Simplified Chinese.
 */
#include "res/resources.h"

namespace res {

// The same wording in both languages.
constexpr ui::StringEntry kEnglish[] = {{IDS_ABOUTBOX, L"About Vaneo Camera Updater(&A)..."}};
constexpr ui::StringEntry kChinese[] = {{IDS_ABOUTBOX, L"About Vaneo Camera Updater(&A)..."}};

// Declared extern so this namespace-scope const array has external linkage.
extern const ui::StringTable kStrings[2];
const ui::StringTable kStrings[2] = {
    {ui::LANG_ENGLISH_NEUTRAL, kEnglish},
    {ui::LANG_CHINESE_SIMPLIFIED, kChinese},
};

} // namespace res
