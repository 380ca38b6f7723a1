/*
 * Builds a camera in its factory state. The controller gets its chip id, the ROM record and the
 * flash-kind register. The flash is sized for the part and filled with the old firmware pattern.
 * The write-protect configuration byte and a version string descriptor are then written on top,
 * the flash is protected if asked, and the write-protect line is wired so that it rests low.
 */
#include "sim/factory_camera.h"

namespace sim {
namespace {

constexpr uint16_t kRomRecordAddress = 0xDFF8;
constexpr uint32_t kWpConfigAddress = 0x5834;
constexpr uint32_t kVersionDescriptor = 0x58C0;
constexpr uint16_t kFlashKindRegister = 0x05F0;

} // namespace

// Taking the sum modulo 0xFF keeps every byte within 0..0xFE. For example, at address 0x100 the
// sum is 3328 + 1 = 3329, and 3329 % 255 = 14.
uint8_t OldFirmwareByte(uint32_t address) {
    return static_cast<uint8_t>((address * 13 + (address >> 8)) % 0xFF);
}

std::shared_ptr<Camera> FactoryCamera(const FactoryOptions& options) {
    std::shared_ptr<Camera> camera = Camera::Create();
    Controller& c = camera->controller;
    c.chipId = options.chipId;
    c.PutRomRecord(kRomRecordAddress, "702R", 1, '0');
    c.SetRegister(kFlashKindRegister, options.controllerFlashKind);

    c.flash.Fit(options.part);
    std::vector<uint8_t>& m = c.flash.memory;
    for (uint32_t a = 0; a < m.size(); ++a) m[a] = OldFirmwareByte(a);
    // 0x5834 lies below both 64 KiB and 128 KiB, so the byte lands at 0x5834 for either part size.
    m[kWpConfigAddress % m.size()] = options.wpConfig;
    // A USB string descriptor: length, type 3, UTF-16LE units.
    const size_t n = options.version.size();
    // For the default "20200907", eight characters, the length byte is 2 + 16 = 18, followed by
    // eight two-byte units.
    m[kVersionDescriptor] = static_cast<uint8_t>(2 + 2 * n);
    m[kVersionDescriptor + 1] = 0x03;
    for (size_t i = 0; i < n; ++i) {
        m[kVersionDescriptor + 2 + 2 * i] = static_cast<uint8_t>(options.version[i]);
        m[kVersionDescriptor + 3 + 2 * i] = 0x00;
    }
    if (options.protectedFlash) c.flash.ProtectAsFromFactory();

    c.wp.gpio = options.wpGpio;
    c.wp.inverted = options.wpInverted;
    // Undriven, the line keeps the pin low: pulled down, or pulled up before an inverter.
    const uint8_t bit = static_cast<uint8_t>(1u << (options.wpGpio & 7));
    // For the default GPIO 5, bit is 0x20. Inverted wiring sets that line high, and plain wiring
    // leaves all levels at 0.
    c.gpioLevels = options.wpInverted ? bit : 0;
    return camera;
}

} // namespace sim
