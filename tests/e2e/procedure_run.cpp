/*
 * Runs the update on the device object in a fixed order: find the camera, set the flash size, load
 * the image, write, then restart only after a successful write. It prints one result line and
 * returns 0 only for "updated".
 */
#include "procedure_run.h"

namespace e2e {

int RunUpdateProcedure(FlashSizeMode mode, const std::wstring& imagePath, std::FILE* out) {
    CXuDevice* device = ObtainXuDevice();
    const char* result = "updated";
    if (device->FindCamera() != 0) {
        result = "no camera";
    } else {
        device->m_flashSizeMode = mode;
        if (!device->LoadFirmwareFile(imagePath))
            result = "no image";
        else if (!device->UpdateFirmware(nullptr, nullptr))
            result = "failed";
        else
            device->RestartController();
    }
    std::fprintf(out, "result: %s\n", result);
    std::fflush(out);
    return result[0] == 'u' ? 0 : 1;
}

} // namespace e2e
