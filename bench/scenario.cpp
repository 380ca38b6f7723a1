/*
 * Builds the simulated camera's options and a test image of a given size, puts a device object
 * into the state the start-up checks would leave it in, and runs the update with its restart.
 */
#include "bench/scenario.h"

#include <algorithm>
#include <cstring>

namespace bench {

// Only exactly k128K picks a different flash part; any other size keeps the factory options'
// default part.
sim::FactoryOptions CameraOptions(int32_t imageSize) {
    sim::FactoryOptions options;
    if (imageSize == k128K) options.part = sim::parts::kWinbondEF3011;
    return options;
}

std::vector<uint8_t> ImageBytes(int32_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Each byte is the sum modulo 0xFE, so it lies in 0-253 and is never 0xFF; e.g. i = 513 gives
    // (3591 + 1) % 254 = 36.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 9)) % 0xFE);
    constexpr char kSignature[] = "QX7D7021";
    // Eight characters overwrite bytes 0-7 without the terminating NUL, so the image must hold at
    // least 8 bytes.
    std::copy_n(kSignature, 8, bytes.begin());
    return bytes;
}

void Prepare(CXuDevice& device, const std::shared_ptr<sim::Camera>& camera,
             const std::vector<uint8_t>& image) {
    device.BindFilter(camera->NewFilter());
    device.m_nodeId = 1;
    device.m_pFirmware = std::make_unique<uint8_t[]>(image.size());
    std::memcpy(device.m_pFirmware.get(), image.data(), image.size());
    device.m_firmwareSize = static_cast<int32_t>(image.size());
    device.m_bFirmwareLoaded = TRUE;
    // Any size other than exactly k128K, not only k64K, gets the 64 KiB mode.
    device.m_flashSizeMode = image.size() == k128K ? FLASH_SIZE_128K : FLASH_SIZE_64K;
}

int RunUpdate(CXuDevice& device) {
    // No windows: the progress and text calls cost nothing here and are measured apart.
    if (!device.UpdateFirmware(nullptr, nullptr)) return 0;
    // Reached only after a successful procedure, so a failed update leaves the controller without
    // a restart.
    device.RestartController();
    return 1;
}

} // namespace bench
