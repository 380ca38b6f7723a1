#include "res/version_info.h"

#include "platform/ui/resources.h"

namespace res {
namespace {

constexpr VersionEntry kEntries[] = {
    {L"CompanyName", L"Vaneo"},
    {L"FileDescription", L"Vaneo Camera Updater"},
    {L"FileVersion", L"1.0.0.1"},
    {L"InternalName", L"camera-updater.exe"},
    {L"LegalCopyright", L"TODO: (c) <Company name>.  All rights reserved."},
    {L"OriginalFilename", L"camera-updater.exe"},
    {L"ProductName", L"TODO: <Product name>"},
    {L"ProductVersion", L"1.0.0.1"},
};

constexpr VersionBlock kBlocks[] = {
    {ui::LANG_ENGLISH_NEUTRAL, CP_UNICODE, kEntries},
    {ui::LANG_CHINESE_SIMPLIFIED, CP_UNICODE, kEntries},
};

} // namespace

const VersionResource& Version() {
    // Built once, on the first call; the blocks refer to the static arrays above, which stay valid
    // for the whole run.
    static const VersionResource version{{1, 0, 0, 1},     {1, 0, 0, 1}, 0x3F,   0,
                                         VOS_NT_WINDOWS32, VFT_APP,      kBlocks};
    return version;
}

} // namespace res
