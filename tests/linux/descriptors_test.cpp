// The VideoControl entities as read from raw descriptors: a camera of the family, the near
// misses around it, and malformed input that must fail without reading past the buffer.
#include "platform/ks/linux/descriptors.h"
#include "uvc_descriptors.h"

#include <gtest/gtest.h>

namespace {

using namespace uvc_test;
using ks::uvc::ParseVideoControl;

// Checks that ParseVideoControl turns raw USB descriptors into a Topology of VideoControl
// entities, using descriptor bytes built by the uvc_test helpers. Every input goes through Parse,
// which copies it into a heap buffer of exactly its size, so an overread is caught by the
// sanitizers. The valid cases check entity order, ids, sources, GUIDs and control bitmaps, and how
// the interface number and configuration value pick the function. The malformed cases patch one
// byte at an offset from CameraXuOffset, or insert a short entity, and expect valid to be false
// with only the entities before the fault kept, in order.
ks::uvc::Topology Parse(const Bytes& bytes, int interfaceNumber = 0, int configuration = 1) {
    // A copy of exactly the input's size, so a read past it is seen by the sanitizers.
    const auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return ParseVideoControl({copy.get(), bytes.size()}, interfaceNumber, configuration);
}

// Where the camera's extension unit descriptor starts in CameraDescriptors().
size_t CameraXuOffset(const Bytes& bytes) {
    // The pattern is the camera's whole extension unit descriptor. If it is absent, std::search
    // returns end and the offset equals bytes.size().
    const Bytes xu = UnitDescriptor(ExtensionUnit(3, PROPSETID_CAMERA_XU));
    return static_cast<size_t>(std::search(bytes.begin(), bytes.end(), xu.begin(), xu.end()) -
                               bytes.begin());
}

TEST(UvcDescriptors, CameraEntitiesInDescriptorOrder) {
    const ks::uvc::Topology t = Parse(CameraDescriptors());
    ASSERT_TRUE(t.valid);
    // Entities come in descriptor order with ids 1 to 5. Units carry terminalType 0, and sources
    // lists the source ids of each entity.
    struct Expected {
        uint8_t subtype;
        uint8_t id;
        uint16_t terminalType;
        Bytes sources;
    } expected[] = {
        {ks::uvc::kInputTerminal, 1, ks::uvc::kCameraTerminalType, {}},
        {ks::uvc::kProcessingUnit, 2, 0, {1}},
        {ks::uvc::kExtensionUnit, 3, 0, {2}},
        {ks::uvc::kExtensionUnit, 4, 0, {2}},
        {ks::uvc::kOutputTerminal, 5, 0x0101, {2}},
    };
    // This is ASSERT rather than EXPECT so that expected[i] stays in range in the loop.
    ASSERT_EQ(t.entities.size(), std::size(expected));
    for (size_t i = 0; i < t.entities.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.entities[i].subtype, expected[i].subtype);
        EXPECT_EQ(t.entities[i].id, expected[i].id);
        EXPECT_EQ(t.entities[i].terminalType, expected[i].terminalType);
        EXPECT_EQ(t.entities[i].sources, expected[i].sources);
    }
    // Index 2 is unit 3, the camera's unit. Its bitmap 0x0F gives FirstControl 1, while an empty
    // bitmap gives 0 (see the no-controls case).
    EXPECT_TRUE(t.entities[2].guid == PROPSETID_CAMERA_XU);
    EXPECT_EQ(t.entities[2].controls, Bytes{0x0F});
    EXPECT_EQ(ks::uvc::FirstControl(t.entities[2]), 1);
    EXPECT_TRUE(t.entities[3].guid == kOtherXu);
}

TEST(UvcDescriptors, GuidIsTakenInMemoryOrder) {
    const Bytes bytes = CameraDescriptors();
    const Bytes wire{0x70, 0x33, 0xF0, 0x28, 0x11, 0x63, 0x2E, 0x4A,
                     0xBA, 0x2C, 0x68, 0x90, 0xEB, 0x33, 0x40, 0x16};
    // In an extension unit the GUID follows bLength, bDescriptorType, bDescriptorSubtype and
    // bUnitID, so it starts at offset 4. The parsed GUID must equal PROPSETID_CAMERA_XU when these
    // 16 bytes are copied as they lie.
    EXPECT_TRUE(std::equal(wire.begin(), wire.end(), bytes.begin() + CameraXuOffset(bytes) + 4));
    EXPECT_TRUE(Parse(bytes).entities[2].guid == PROPSETID_CAMERA_XU);
}

TEST(UvcDescriptors, TheNodesVideoControlInterfaceOfTwo) {
    // Two cameras in one device: the node's interface number picks the function.
    const Bytes bytes =
        Descriptors({VideoFunction(0, {ProcessingUnit(2), ExtensionUnit(4, kOtherXu)}),
                     VideoFunction(2, {ExtensionUnit(3, PROPSETID_CAMERA_XU)})},
                    4);
    const ks::uvc::Topology first = Parse(bytes, 0);
    const ks::uvc::Topology second = Parse(bytes, 2);
    ASSERT_TRUE(first.valid && second.valid);
    // Each function yields two more entities than the units it lists: 2 units give 4, and 1 unit
    // gives 3.
    ASSERT_EQ(first.entities.size(), 4u);
    // Index 2 is the second listed unit, because index 0 is the input terminal.
    EXPECT_EQ(first.entities[2].id, 4);
    ASSERT_EQ(second.entities.size(), 3u);
    EXPECT_EQ(second.entities[1].id, 3);
    // An interface number with no VideoControl interface: no entities.
    EXPECT_TRUE(Parse(bytes, 1).entities.empty());
}

TEST(UvcDescriptors, NearMissesAreReadAsTheyAre) {
    GUID oneByteOff = PROPSETID_CAMERA_XU;
    // Flipping the lowest bit of the last GUID byte makes the nearest GUID that still differs.
    oneByteOff.Data4[7] ^= 0x01;
    struct Case {
        const char* name;
        Bytes bytes;
        size_t entities;
    } cases[] = {
        {"no extension unit", Descriptors({VideoFunction(0, {ProcessingUnit(2)})}), 3},
        {"guid differs in one byte",
         Descriptors({VideoFunction(0, {ExtensionUnit(3, oneByteOff)})}), 3},
        {"two input pins, two control bytes",
         Descriptors({VideoFunction(0, {{0x06, 3, PROPSETID_CAMERA_XU, {0x0F, 0x01}, {2, 1}}})}),
         3},
        {"no controls",
         Descriptors({VideoFunction(0, {ExtensionUnit(3, PROPSETID_CAMERA_XU, {})})}), 3},
        {"a selector unit of two inputs",
         Descriptors({VideoFunction(0, {ProcessingUnit(2), {0x04, 3, {}, {}, {1, 2}}})}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ks::uvc::Topology t = Parse(c.bytes);
        EXPECT_TRUE(t.valid);
        EXPECT_EQ(t.entities.size(), c.entities);
    }
    // The near-miss GUID is kept as read and not mapped to the camera's GUID.
    EXPECT_FALSE(Parse(cases[1].bytes).entities[1].guid == PROPSETID_CAMERA_XU);
    EXPECT_EQ(Parse(cases[2].bytes).entities[1].controls, (Bytes{0x0F, 0x01}));
    EXPECT_EQ(Parse(cases[2].bytes).entities[1].sources, (Bytes{2, 1}));
    EXPECT_EQ(ks::uvc::FirstControl(Parse(cases[3].bytes).entities[1]), 0);
}

TEST(UvcDescriptors, MalformedExtensionUnitsFail) {
    const Bytes good = CameraDescriptors();
    const size_t xu = CameraXuOffset(good);
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"bLength 0", xu, 0},
        {"bLength 1", xu, 1},
        {"bLength past the end", xu, 0xFF},
        {"bLength cuts the guid", xu, 12},
        {"bNrInPins overruns", xu + 21, 0xF0},
        {"bControlSize overruns", xu + 23, 0x40},
        {"bControlSize leaves no iExtension", xu + 23, 2},
    };
    // Offsets follow the extension unit layout: the GUID ends at 20, bNrInPins is at 21, and with
    // one pin bControlSize is at 23. Raising bControlSize from 1 to 2 uses up the iExtension byte
    // that the unchanged bLength still counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        bytes[c.at] = c.value;
        const ks::uvc::Topology t = Parse(bytes);
        EXPECT_FALSE(t.valid);
        // Whatever was read before the fault is in order.
        ASSERT_LE(t.entities.size(), 2u);
        for (size_t i = 0; i < t.entities.size(); ++i) EXPECT_EQ(t.entities[i].id, i + 1);
    }
}

TEST(UvcDescriptors, EntitiesCutShortFail) {
    // The camera terminal, then one entity whose bLength ends before a field the node needs.
    struct Case {
        const char* name;
        Bytes entity;
    } cases[] = {
        {"unit without its id", {0x03, 0x24, 0x05}},
        {"input terminal without its type", {0x05, 0x24, 0x02, 0x07, 0x01}},
        {"output terminal without its source", {0x07, 0x24, 0x03, 0x07, 0x01, 0x01, 0x00}},
        {"processing unit without its source", {0x04, 0x24, 0x05, 0x07}},
        {"encoding unit without its source", {0x04, 0x24, 0x07, 0x07}},
        {"selector unit without its pin count", {0x04, 0x24, 0x04, 0x07}},
        {"selector unit's pins overrun", {0x07, 0x24, 0x04, 0x07, 0x03, 0x01, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes function = VideoControlFunction(0, {CameraTerminal(1)});
        // The entity goes after the camera terminal, inside the class-specific part.
        const Bytes ct = UnitDescriptor(CameraTerminal(1));
        const auto at = std::search(function.begin(), function.end(), ct.begin(), ct.end());
        // The offset is just past the camera terminal's descriptor.
        const size_t offset = static_cast<size_t>(at - function.begin()) + ct.size();
        function.insert(function.begin() + static_cast<long>(offset), c.entity.begin(),
                        c.entity.end());
        const ks::uvc::Topology t = Parse(Descriptors({function}));
        EXPECT_FALSE(t.valid);
        // Only the camera terminal, read before the fault, remains.
        ASSERT_EQ(t.entities.size(), 1u);
        EXPECT_EQ(t.entities[0].id, 1);
    }
}

TEST(UvcDescriptors, EveryPrefixEndsCleanly) {
    const Bytes bytes = CameraDescriptors();
    // The end of the extension unit is its start plus its own bLength byte.
    const size_t xuEnd = CameraXuOffset(bytes) + bytes[CameraXuOffset(bytes)];
    // The loop runs n from 0 up to the full size, inclusive, and each prefix gets its own
    // exact-size copy.
    for (size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const ks::uvc::Topology t =
            Parse(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        EXPECT_LE(t.entities.size(), 5u);
        // The camera's unit is never taken from a cut descriptor.
        if (n < xuEnd) {
            // The extension unit would be the third entity, so a cut prefix yields fewer than 3.
            EXPECT_LT(t.entities.size(), 3u);
        }
    }
}

TEST(UvcDescriptors, OnlyTheActiveConfiguration) {
    Bytes bytes = CameraDescriptors();
    // A second configuration (value 2) without the camera's unit.
    Bytes second{0x09, 0x02, 0, 0, 0x02, 0x02, 0x00, 0x80, 0xFA};
    Append(second, VideoFunction(0, {ProcessingUnit(2)}));
    second[2] = static_cast<uint8_t>(second.size());
    second[3] = static_cast<uint8_t>(second.size() >> 8);
    Append(bytes, second);
    EXPECT_EQ(Parse(bytes, 0, 1).entities.size(), 5u);
    EXPECT_EQ(Parse(bytes, 0, 2).entities.size(), 3u);
    // Configuration value 0 falls back to the first configuration, which has 5 entities.
    EXPECT_EQ(Parse(bytes, 0, 0).entities.size(), 5u); // unknown: the first
}

} // namespace
