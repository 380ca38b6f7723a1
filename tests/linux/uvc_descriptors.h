// Raw USB descriptors of UVC cameras, built from the UVC layout: what a camera's sysfs
// `descriptors` file holds (the device descriptor, then the configuration descriptor).
#pragma once
#include "platform/ks/ks.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace uvc_test {

using Bytes = std::vector<uint8_t>;

struct UnitSpec {
    uint8_t subtype = 0x06; // extension unit
    uint8_t id = 3;
    GUID guid = PROPSETID_CAMERA_XU;
    Bytes controls{0x0F}; // bmControls: selectors 1 to 4
    uint8_t pins = 1;
};

inline UnitSpec ProcessingUnit(uint8_t id) {
    return {0x05, id, {}, {}, 1};
}
inline UnitSpec ExtensionUnit(uint8_t id, const GUID& guid, Bytes controls = {0x0F}) {
    return {0x06, id, guid, std::move(controls), 1};
}

// A vendor's other extension unit.
inline constexpr GUID kOtherXu = {
    0x0F3F95DC, 0x2632, 0x4C4E, {0x92, 0xC9, 0xA0, 0x47, 0x82, 0xF4, 0x3B, 0xC8}};

inline void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

inline Bytes UnitDescriptor(const UnitSpec& u) {
    if (u.subtype == 0x05) // processing unit, UVC 1.0
        return {0x0B, 0x24, 0x05, u.id, 0x01, 0x00, 0x40, 0x02, 0x7F, 0x15, 0x00};
    if (u.subtype != 0x06) return {0x08, 0x24, u.subtype, u.id, 0x01, 0x01, 0x00, 0x00};
    Bytes d{0, 0x24, 0x06, u.id};
    Bytes guid(16);
    std::memcpy(guid.data(), &u.guid, 16);
    Append(d, guid);
    d.push_back(static_cast<uint8_t>(u.controls.size() * 8)); // bNumControls
    d.push_back(u.pins);
    for (uint8_t i = 0; i < u.pins; ++i) d.push_back(0x02); // baSourceID
    d.push_back(static_cast<uint8_t>(u.controls.size()));
    Append(d, u.controls);
    d.push_back(0x00); // iExtension
    d[0] = static_cast<uint8_t>(d.size());
    return d;
}

// An interface association with a VideoControl interface carrying `units` (between the camera
// terminal and the output terminal) and its VideoStreaming interface with an MJPEG format.
inline Bytes VideoFunction(uint8_t controlInterface, const std::vector<UnitSpec>& units) {
    const auto streaming = static_cast<uint8_t>(controlInterface + 1);
    Bytes f{0x08, 0x0B, controlInterface, 0x02, 0x0E, 0x03, 0x00, 0x02};
    Append(f, {0x09, 0x04, controlInterface, 0x00, 0x01, 0x0E, 0x01, 0x00, 0x02});
    Bytes classPart{0x0D, 0x24, 0x01, 0x00, 0x01, 0, 0, 0x80, 0x8D, 0x5B, 0x00, 0x01, streaming};
    Append(classPart, {0x12, 0x24, 0x02, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x03, 0x0E, 0x00, 0x00});
    for (const UnitSpec& u : units) Append(classPart, UnitDescriptor(u));
    Append(classPart, {0x09, 0x24, 0x03, 0x05, 0x01, 0x01, 0x00, 0x02, 0x00});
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

// The device descriptor and one configuration (value 1) holding `functions`.
inline Bytes Descriptors(const std::vector<Bytes>& functions, uint8_t interfaces = 2) {
    Bytes d{0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40, 0x45,
            0x0C, 0x66, 0x63, 0x00, 0x01, 0x02, 0x01, 0x03, 0x01};
    Bytes config{0x09, 0x02, 0, 0, interfaces, 0x01, 0x00, 0x80, 0xFA};
    for (const Bytes& f : functions) Append(config, f);
    config[2] = static_cast<uint8_t>(config.size() & 0xFF);
    config[3] = static_cast<uint8_t>(config.size() >> 8);
    Append(d, config);
    return d;
}

// A camera of the family: a processing unit, the camera's extension unit (id 3) and another
// vendor's (id 4), as nodes 0, 1 and 2.
inline Bytes CameraDescriptors() {
    return Descriptors({VideoFunction(0, {ProcessingUnit(2), ExtensionUnit(3, PROPSETID_CAMERA_XU),
                                          ExtensionUnit(4, kOtherXu, {0x3F})})});
}

} // namespace uvc_test
