// Raw USB descriptors of UVC cameras, built from the UVC layout: what a camera's sysfs
// `descriptors` file holds (the device descriptor, then the configuration descriptor).
#pragma once
#include "platform/ks/ks.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace uvc_test {

using Bytes = std::vector<uint8_t>;

// One entity of a VideoControl interface: a terminal or a unit.
struct UnitSpec {
    uint8_t subtype = 0x06; // extension unit
    uint8_t id = 3;
    GUID guid = PROPSETID_CAMERA_XU;
    Bytes controls{0x0F}; // bmControls: selectors 1 to 4
    Bytes sources{2};     // baSourceID (bSourceID for one source)
};

inline UnitSpec CameraTerminal(uint8_t id) {
    return {0x02, id, {}, {}, {}};
}
inline UnitSpec OutputTerminal(uint8_t id, uint8_t source) {
    return {0x03, id, {}, {}, {source}};
}
inline UnitSpec ProcessingUnit(uint8_t id, uint8_t source = 1) {
    return {0x05, id, {}, {}, {source}};
}
inline UnitSpec ExtensionUnit(uint8_t id, const GUID& guid, Bytes controls = {0x0F},
                              uint8_t source = 2) {
    return {0x06, id, guid, std::move(controls), {source}};
}

// A vendor's other extension unit.
inline constexpr GUID kOtherXu = {
    0x0F3F95DC, 0x2632, 0x4C4E, {0x92, 0xC9, 0xA0, 0x47, 0x82, 0xF4, 0x3B, 0xC8}};

inline void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

inline uint8_t SourceAt(const UnitSpec& u, size_t i) {
    return i < u.sources.size() ? u.sources[i] : 0;
}

inline Bytes UnitDescriptor(const UnitSpec& u) {
    switch (u.subtype) {
    case 0x02: // camera terminal: focal lengths, then three bytes of controls
        return {0x12, 0x24, 0x02, u.id, 0x01, 0x02, 0x00, 0x00, 0x00,
                0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x0E, 0x00, 0x00};
    case 0x03: // output terminal, streaming
        return {0x09, 0x24, 0x03, u.id, 0x01, 0x01, 0x00, SourceAt(u, 0), 0x00};
    case 0x05: // processing unit, UVC 1.0
        return {0x0B, 0x24, 0x05, u.id, SourceAt(u, 0), 0x00, 0x40, 0x02, 0x7F, 0x15, 0x00};
    case 0x06:
        break;
    default: // selector unit
        return {0x07, 0x24, u.subtype, u.id, 0x01, SourceAt(u, 0), 0x00};
    }
    Bytes d{0, 0x24, 0x06, u.id};
    Bytes guid(16);
    std::memcpy(guid.data(), &u.guid, 16);
    Append(d, guid);
    d.push_back(static_cast<uint8_t>(u.controls.size() * 8)); // bNumControls
    d.push_back(static_cast<uint8_t>(u.sources.size()));      // bNrInPins
    Append(d, u.sources);
    d.push_back(static_cast<uint8_t>(u.controls.size()));
    Append(d, u.controls);
    d.push_back(0x00); // iExtension
    d[0] = static_cast<uint8_t>(d.size());
    return d;
}

// An interface association with a VideoControl interface carrying exactly `entities`, in this
// order, and its VideoStreaming interface with an MJPEG format.
inline Bytes VideoControlFunction(uint8_t controlInterface, const std::vector<UnitSpec>& entities) {
    const auto streaming = static_cast<uint8_t>(controlInterface + 1);
    Bytes f{0x08, 0x0B, controlInterface, 0x02, 0x0E, 0x03, 0x00, 0x02};
    Append(f, {0x09, 0x04, controlInterface, 0x00, 0x01, 0x0E, 0x01, 0x00, 0x02});
    Bytes classPart{0x0D, 0x24, 0x01, 0x00, 0x01, 0, 0, 0x80, 0x8D, 0x5B, 0x00, 0x01, streaming};
    for (const UnitSpec& u : entities) Append(classPart, UnitDescriptor(u));
    classPart[5] = static_cast<uint8_t>(classPart.size() & 0xFF);
    classPart[6] = static_cast<uint8_t>(classPart.size() >> 8);
    Append(f, classPart);
    Append(f, {0x07, 0x05, 0x83, 0x03, 0x10, 0x00, 0x06, 0x05, 0x25, 0x03, 0x10, 0x00});
    Append(f, {0x09, 0x04, streaming, 0x00, 0x00, 0x0E, 0x02, 0x00, 0x00});
    // VS input header, then an MJPEG format: its subtype 0x06 is no unit out here.
    Append(f, {0x0E, 0x24, 0x01, 0x01, 0x00, 0x00, 0x81, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00});
    Append(f, {0x0B, 0x24, 0x06, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
    return f;
}

// The same with `units` between a camera terminal (id 1) and an output terminal (id 5, from 2).
inline Bytes VideoFunction(uint8_t controlInterface, const std::vector<UnitSpec>& units) {
    std::vector<UnitSpec> entities{CameraTerminal(1)};
    entities.insert(entities.end(), units.begin(), units.end());
    entities.push_back(OutputTerminal(5, 2));
    return VideoControlFunction(controlInterface, entities);
}

// The device descriptor and one configuration (value 1) holding `functions`.
inline Bytes Descriptors(const std::vector<Bytes>& functions, uint8_t interfaces = 2) {
    Bytes d{0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40, 0x09,
            0x12, 0x01, 0x00, 0x00, 0x01, 0x02, 0x01, 0x03, 0x01}; // 1209:0001
    Bytes config{0x09, 0x02, 0, 0, interfaces, 0x01, 0x00, 0x80, 0xFA};
    for (const Bytes& f : functions) Append(config, f);
    config[2] = static_cast<uint8_t>(config.size() & 0xFF);
    config[3] = static_cast<uint8_t>(config.size() >> 8);
    Append(d, config);
    return d;
}

// A camera of the family: a processing unit, the camera's extension unit (id 3) and another
// vendor's (id 4), both fed by the processing unit: nodes 1, 2 and 3 after the camera terminal.
inline Bytes CameraDescriptors() {
    return Descriptors({VideoFunction(0, {ProcessingUnit(2), ExtensionUnit(3, PROPSETID_CAMERA_XU),
                                          ExtensionUnit(4, kOtherXu, {0x3F})})});
}

// Real layouts of the family, entities in descriptor order (the extension unit before the
// terminals), and the gadget camera's of the end-to-end run (the kernel puts extension units
// last). Along the video path the camera's extension unit is node 2 on each.
// A: OT 2 (from 4), XU 4 (from 3), CT 1, PU 3 (from 1).
inline Bytes LayoutA() {
    return Descriptors({VideoControlFunction(0, {OutputTerminal(2, 4),
                                                 ExtensionUnit(4, PROPSETID_CAMERA_XU, {0x0F}, 3),
                                                 CameraTerminal(1), ProcessingUnit(3, 1)})});
}
// B: OT 5 (from 4), XU 3 (from 2), another XU 4 (from 3), CT 1, PU 2 (from 1), OT 6 (from 4).
inline Bytes LayoutB() {
    return Descriptors({VideoControlFunction(
        0, {OutputTerminal(5, 4), ExtensionUnit(3, PROPSETID_CAMERA_XU, {0x0F}, 2),
            ExtensionUnit(4, kOtherXu, {0x3F}, 3), CameraTerminal(1), ProcessingUnit(2, 1),
            OutputTerminal(6, 4)})});
}
// The gadget: CT 1, PU 2 (from 1), OT 3 (from 4), XU 4 (from 2).
inline Bytes GadgetLayout() {
    return Descriptors(
        {VideoControlFunction(0, {CameraTerminal(1), ProcessingUnit(2, 1), OutputTerminal(3, 4),
                                  ExtensionUnit(4, PROPSETID_CAMERA_XU, {0x0F}, 2)})});
}

} // namespace uvc_test
