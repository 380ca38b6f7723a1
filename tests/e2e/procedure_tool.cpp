// Test tooling of the end-to-end run, on the cameras plugged into the guest; never shipped, as
// it writes a 128 KiB image without the version gate.
//
//     procedure-tool find               the camera search alone: "node: N" (the node id whose
//                                       chip-id read answered), "flash: 64K|128K"
//     procedure-tool update-128k FILE   the update procedure with a 128 KiB image
#include "procedure_run.h"

#include "platform/ui/headless/headless.h"
#include "platform/ui/resources.h"
#include "res/resources.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Find() {
    CXuDevice* device = ObtainXuDevice();
    if (device->FindCamera() != 0) {
        std::printf("result: no camera\n");
        return 1;
    }
    std::printf("node: %u\nflash: %s\n", device->m_nodeId,
                device->m_flashSizeMode == FLASH_SIZE_64K ? "64K" : "128K");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ui::headless::ScopedHeadless ui;
    ui::SetResourceModule(&res::Module());
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    const std::string mode = argc > 1 ? argv[1] : "";
    int result = 2;
    if (argc == 2 && mode == "find") {
        result = Find();
    } else if (argc == 3 && mode == "update-128k") {
        const std::string image = argv[2];
        result = e2e::RunUpdateProcedure(FLASH_SIZE_128K, std::wstring(image.begin(), image.end()),
                                         stdout);
    } else {
        std::fprintf(stderr, "usage: procedure-tool find | update-128k IMAGE\n");
    }
    std::fflush(nullptr);
    std::_Exit(result);
}
