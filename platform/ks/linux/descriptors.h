// The units of a camera's VideoControl interface, read from the USB device's raw descriptors (the
// sysfs `descriptors` file: the device descriptor, then the configuration descriptors).
#pragma once
#include "platform/com.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ks::uvc {

constexpr uint8_t kSelectorUnit = 0x04;
constexpr uint8_t kProcessingUnit = 0x05;
constexpr uint8_t kExtensionUnit = 0x06;
constexpr uint8_t kEncodingUnit = 0x07;

struct Unit {
    uint8_t subtype = 0;           // kSelectorUnit ... kEncodingUnit
    uint8_t id = 0;                // bUnitID
    GUID guid{};                   // extension units only
    std::vector<uint8_t> controls; // bmControls, extension units only
};

struct Topology {
    bool valid = false;      // false: the descriptors are malformed where the interface was read
    std::vector<Unit> units; // in descriptor order
};

// The units of VideoControl interface `interfaceNumber` (class 0x0E, subclass 0x01) in
// configuration `configuration` (0: the first one). The walk goes by bLength and stops at a
// length below 2 or one that runs past the end; a unit whose fields run past its own length is
// malformed too. Reads nothing outside `bytes`.
Topology ParseVideoControl(std::span<const uint8_t> bytes, int interfaceNumber,
                           int configuration = 0);

// The selector of the first control an extension unit declares in bmControls; 0 for none.
uint8_t FirstControl(const Unit& unit);

} // namespace ks::uvc
