// A camera as it leaves the factory: chip id 0x16, ROM record 702R0 sub-version 1 at controller
// memory 0xDFF8, old firmware in a write-protected flash (block protect and status-register
// protect set, write-protect pin low), and the flash's write-protect configuration byte at
// 0x5834 naming the GPIO that lifts the pin.
#pragma once
#include "sim/camera.h"

#include <memory>
#include <string>

namespace sim {

struct FactoryOptions {
    uint8_t chipId = 0x16;
    FlashPart part = parts::kC22010;
    // The flash's write-protect pin hangs on this GPIO; undriven, the line sits at the level
    // that keeps the pin low. Through an inverter, driving the GPIO low lifts the pin.
    int wpGpio = 5;
    bool wpInverted = false;
    // The configuration byte in flash: by default GPIO 5 driven high, which lifts the pin.
    uint8_t wpConfig = 0x52;
    bool protectedFlash = true;
    // The version string the old firmware carries at 0x58C0.
    std::string version = "20200907";
    // What the controller's firmware holds in its flash-kind register (0x05F0 on this model).
    uint8_t controllerFlashKind = 1;
};

std::shared_ptr<Camera> FactoryCamera(const FactoryOptions& options = {});

// The old firmware's byte at a flash address, before the configuration byte and the version
// string are put in; never 0xFF, so an erase that did not happen shows.
uint8_t OldFirmwareByte(uint32_t address);

// A wpConfig in the normal encoding for a GPIO and a pin mode (1 low, 2 high).
constexpr uint8_t WpConfigFor(int gpio, int mode) {
    return static_cast<uint8_t>((gpio & 7) << 4 | (mode & 3));
}

} // namespace sim
