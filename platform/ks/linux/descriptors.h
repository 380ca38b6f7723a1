// The entities of a camera's VideoControl interface (terminals and units), read from the USB
// device's raw descriptors (the sysfs `descriptors` file: the device descriptor, then the
// configuration descriptors).
#pragma once
#include "platform/com.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ks::uvc {

constexpr uint8_t kInputTerminal = 0x02;
constexpr uint8_t kOutputTerminal = 0x03;
constexpr uint8_t kSelectorUnit = 0x04;
constexpr uint8_t kProcessingUnit = 0x05;
constexpr uint8_t kExtensionUnit = 0x06;
constexpr uint8_t kEncodingUnit = 0x07;

// wTerminalType values that have node types of their own.
constexpr uint16_t kCameraTerminalType = 0x0201;
constexpr uint16_t kInputMediaTransportType = 0x0202;
constexpr uint16_t kOutputMediaTransportType = 0x0302;

struct Entity {
    uint8_t subtype = 0;           // kInputTerminal ... kEncodingUnit
    uint8_t id = 0;                // bTerminalID or bUnitID: what a control request names
    uint16_t terminalType = 0;     // wTerminalType, terminals only
    std::vector<uint8_t> sources;  // bSourceID or baSourceID: the entities it takes video from
    GUID guid{};                   // extension units only
    std::vector<uint8_t> controls; // bmControls, extension units only
};

struct Topology {
    bool valid = false;           // false: the descriptors are malformed where they were read
    std::vector<Entity> entities; // in descriptor order
};

// The entities of VideoControl interface `interfaceNumber` (class 0x0E, subclass 0x01) in
// configuration `configuration` (0: the first one). The walk goes by bLength and stops at a
// length below 2 or one that runs past the end; an entity whose fields run past its own length
// is malformed too. Reads nothing outside `bytes`.
Topology ParseVideoControl(std::span<const uint8_t> bytes, int interfaceNumber,
                           int configuration = 0);

// The selector of the first control an extension unit declares in bmControls; 0 for none.
uint8_t FirstControl(const Entity& unit);

} // namespace ks::uvc
