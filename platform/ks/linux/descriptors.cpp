/*
 * Walks a USB device's raw descriptor bytes by bLength, keeping track of which configuration and
 * interface the walk is in. Each class-specific descriptor of the chosen VideoControl interface
 * becomes an Entity with its id, terminal type and sources, plus the GUID and control bitmap for
 * an extension unit. ParseVideoControl drives the walk and ReadEntity dispatches by subtype to
 * ReadSources and ReadExtensionUnit, which check every field against the descriptor's own length
 * before reading it. FirstControl reads the bitmap of an entity that has already been parsed.
 */
#include "platform/ks/linux/descriptors.h"

#include <cstring>

namespace ks::uvc {
namespace {

constexpr uint8_t kConfiguration = 0x02;
constexpr uint8_t kInterface = 0x04;
constexpr uint8_t kClassInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControlSubclass = 0x01;

bool IsEntity(uint8_t subtype) {
    // Subtypes outside 0x02..0x07, such as the interface header (0x01), make no entity and are
    // skipped by the walk.
    return subtype >= kInputTerminal && subtype <= kEncodingUnit;
}

// `count` source ids from byte `at` on; false when they run past the descriptor.
bool ReadSources(std::span<const uint8_t> d, size_t at, size_t count, Entity* entity) {
    // The ids must end within the descriptor: with 8 bytes, at 7 and count 1 fit exactly (7 + 1 =
    // 8).
    if (at + count > d.size()) return false;
    entity->sources.assign(d.begin() + static_cast<std::ptrdiff_t>(at),
                           d.begin() + static_cast<std::ptrdiff_t>(at + count));
    return true;
}

// An extension unit: bUnitID, guidExtensionCode, bNumControls, bNrInPins p, baSourceID[p],
// bControlSize n, bmControls[n], iExtension.
bool ReadExtensionUnit(std::span<const uint8_t> d, Entity* unit) {
    // The 22 fixed bytes are the 4-byte header and bUnitID, the 16-byte GUID at bytes 4..19,
    // bNumControls at 20 and bNrInPins at 21.
    if (d.size() < 22) return false;
    std::memcpy(&unit->guid, d.data() + 4, sizeof(GUID));
    const size_t pins = d[21];
    if (!ReadSources(d, 22, pins, unit)) return false;
    const size_t sizeAt = 22 + pins;
    if (sizeAt >= d.size()) return false;
    const size_t controlSize = d[sizeAt];
    // bmControls and the trailing iExtension must both fit: one pin puts bControlSize at 23, so a
    // control size of 2 needs 23 + 1 + 2 + 1 = 27 bytes.
    if (sizeAt + 1 + controlSize + 1 > d.size()) return false;
    unit->controls.assign(d.begin() + static_cast<std::ptrdiff_t>(sizeAt + 1),
                          d.begin() + static_cast<std::ptrdiff_t>(sizeAt + 1 + controlSize));
    return true;
}

// The fields each entity's node needs: its id, a terminal's type, where its video comes from.
bool ReadEntity(std::span<const uint8_t> d, Entity* entity) {
    if (d.size() < 4) return false;
    entity->subtype = d[2];
    entity->id = d[3];
    switch (entity->subtype) {
    case kInputTerminal:
    case kOutputTerminal:
        if (d.size() < 6) return false;
        // wTerminalType is little-endian: bytes 0x01, 0x02 give 0x0201, the camera terminal.
        entity->terminalType = static_cast<uint16_t>(d[4] | d[5] << 8);
        // An output terminal: bAssocTerminal, then bSourceID.
        return entity->subtype == kInputTerminal || ReadSources(d, 7, 1, entity);
    case kSelectorUnit:
        // A selector unit keeps bNrInPins at byte 4 and its source ids from byte 5 on.
        return d.size() >= 5 && ReadSources(d, 5, d[4], entity);
    case kExtensionUnit:
        return ReadExtensionUnit(d, entity);
    // Byte 4 is the single bSourceID for these subtypes.
    default: // processing and encoding units: one bSourceID
        return ReadSources(d, 4, 1, entity);
    }
}

} // namespace

Topology ParseVideoControl(std::span<const uint8_t> bytes, int interfaceNumber, int configuration) {
    Topology topology;
    bool inConfiguration = false;
    bool configurationSeen = false;
    bool inVideoControl = false;
    bool videoControlRead = false;
    // A fault after the interface was read in full does not spoil it.
    const auto malformed = [&] {
        // Entities already parsed are returned either way; the result counts as valid only if a
        // later configuration or interface descriptor had already closed the VideoControl
        // interface.
        topology.valid = videoControlRead;
        return topology;
    };
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = bytes[at];
        // The comparison is written as length > size - at so that at + length cannot overflow.
        if (length < 2 || length > bytes.size() - at) return malformed();
        const std::span<const uint8_t> d = bytes.subspan(at, length);
        at += length;
        const uint8_t type = d[1];
        if (type == kConfiguration) {
            if (d.size() < 6) return malformed();
            // The first configuration is taken when none is named.
            inConfiguration = configuration == 0 ? !configurationSeen : d[5] == configuration;
            // This is set after the test, so with configuration 0 only the first configuration
            // descriptor finds configurationSeen still false.
            configurationSeen = true;
            videoControlRead = videoControlRead || inVideoControl;
            inVideoControl = false;
        } else if (type == kInterface) {
            if (d.size() < 9) return malformed();
            videoControlRead = videoControlRead || inVideoControl;
            // Interface descriptors give bInterfaceNumber at byte 2, bInterfaceClass at byte 5 and
            // bInterfaceSubClass at byte 6.
            inVideoControl = inConfiguration && d[2] == interfaceNumber && d[5] == kVideoClass &&
                             d[6] == kVideoControlSubclass;
        } else if (type == kClassInterface && inVideoControl && d.size() >= 3 && IsEntity(d[2])) {
            Entity entity;
            if (!ReadEntity(d, &entity)) return malformed();
            topology.entities.push_back(std::move(entity));
        }
    }
    // Reaching the end without a fault is valid even if no matching interface was found and the
    // list is empty.
    topology.valid = true;
    return topology;
}

uint8_t FirstControl(const Entity& unit) {
    for (size_t byte = 0; byte < unit.controls.size(); ++byte)
        for (int bit = 0; bit < 8; ++bit)
            if (unit.controls[byte] & (1u << bit)) {
                // Bit b of byte k is selector k*8 + b + 1: controls {0x00, 0x04} give byte 1, bit
                // 2, so selector 11. A first set bit past byte 31 cannot fit in a byte and yields
                // 0.
                const size_t selector = byte * 8 + static_cast<size_t>(bit) + 1;
                return selector <= 0xFF ? static_cast<uint8_t>(selector) : 0;
            }
    return 0;
}

} // namespace ks::uvc
