// The camera and the image every figure is measured on: the factory camera with a 64 KiB or a
// 128 KiB flash, and an image of the same size that the update can write and verify.
#pragma once
#include "link/xu_device.h"
#include "sim/factory_camera.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

inline constexpr int32_t k64K = 0x10000;
inline constexpr int32_t k128K = 0x20000;

// The modelled transfer: one high-speed USB microframe per control transfer. High speed
// divides each 1 ms frame into 8 microframes.
inline constexpr double kMicroframesPerSecond = 1000.0 * 8;
inline constexpr double kTransferSeconds = 1 / kMicroframesPerSecond;

// The factory camera with a flash part of the image's size.
sim::FactoryOptions CameraOptions(int32_t imageSize);

// The signature, then a pattern with no erased block, so a missed write shows in the verify.
std::vector<uint8_t> ImageBytes(int32_t size);

// The device object as the start-up checks leave it: bound to the camera's extension unit,
// holding the image, with the flash-size mode of the image's size.
void Prepare(CXuDevice& device, const std::shared_ptr<sim::Camera>& camera,
             const std::vector<uint8_t>& image);

// The update the worker makes: the procedure, then the restart after a success. 1 on success.
int RunUpdate(CXuDevice& device);

} // namespace bench
