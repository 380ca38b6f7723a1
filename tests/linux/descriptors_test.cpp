// The VideoControl units as read from raw descriptors: a camera of the family, the near misses
// around it, and malformed input that must fail without reading past the buffer.
#include "platform/ks/linux/descriptors.h"
#include "uvc_descriptors.h"

#include <gtest/gtest.h>

namespace {

using namespace uvc_test;
using ks::uvc::ParseVideoControl;

ks::uvc::Topology Parse(const Bytes& bytes, int interfaceNumber = 0, int configuration = 1) {
    // A copy of exactly the input's size, so a read past it is seen by the sanitizers.
    const auto copy = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return ParseVideoControl({copy.get(), bytes.size()}, interfaceNumber, configuration);
}

// Where the camera's extension unit descriptor starts in CameraDescriptors().
size_t CameraXuOffset(const Bytes& bytes) {
    const Bytes xu = UnitDescriptor(ExtensionUnit(3, PROPSETID_CAMERA_XU));
    return static_cast<size_t>(std::search(bytes.begin(), bytes.end(), xu.begin(), xu.end()) -
                               bytes.begin());
}

TEST(UvcDescriptors, CameraUnitsInDescriptorOrder) {
    const ks::uvc::Topology t = Parse(CameraDescriptors());
    ASSERT_TRUE(t.valid);
    ASSERT_EQ(t.units.size(), 3u);
    EXPECT_EQ(t.units[0].subtype, ks::uvc::kProcessingUnit);
    EXPECT_EQ(t.units[0].id, 2);
    EXPECT_EQ(t.units[1].subtype, ks::uvc::kExtensionUnit);
    EXPECT_EQ(t.units[1].id, 3);
    EXPECT_TRUE(t.units[1].guid == PROPSETID_CAMERA_XU);
    EXPECT_EQ(t.units[1].controls, Bytes{0x0F});
    EXPECT_EQ(ks::uvc::FirstControl(t.units[1]), 1);
    EXPECT_EQ(t.units[2].id, 4);
    EXPECT_TRUE(t.units[2].guid == kOtherXu);
}

TEST(UvcDescriptors, GuidIsTakenInMemoryOrder) {
    const Bytes bytes = CameraDescriptors();
    const Bytes wire{0x70, 0x33, 0xF0, 0x28, 0x11, 0x63, 0x2E, 0x4A,
                     0xBA, 0x2C, 0x68, 0x90, 0xEB, 0x33, 0x40, 0x16};
    EXPECT_TRUE(std::equal(wire.begin(), wire.end(), bytes.begin() + CameraXuOffset(bytes) + 4));
    EXPECT_TRUE(Parse(bytes).units[1].guid == PROPSETID_CAMERA_XU);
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
    ASSERT_EQ(first.units.size(), 2u);
    EXPECT_EQ(first.units[1].id, 4);
    ASSERT_EQ(second.units.size(), 1u);
    EXPECT_EQ(second.units[0].id, 3);
    // An interface number with no VideoControl interface: no units.
    EXPECT_TRUE(Parse(bytes, 1).units.empty());
}

TEST(UvcDescriptors, NearMissesAreReadAsTheyAre) {
    GUID oneByteOff = PROPSETID_CAMERA_XU;
    oneByteOff.Data4[7] ^= 0x01;
    struct Case {
        const char* name;
        Bytes bytes;
        size_t units;
    } cases[] = {
        {"no extension unit", Descriptors({VideoFunction(0, {ProcessingUnit(2)})}), 1},
        {"guid differs in one byte",
         Descriptors({VideoFunction(0, {ExtensionUnit(3, oneByteOff)})}), 1},
        {"two input pins, two control bytes",
         Descriptors({VideoFunction(0, {{0x06, 3, PROPSETID_CAMERA_XU, {0x0F, 0x01}, 2}})}), 1},
        {"no controls",
         Descriptors({VideoFunction(0, {ExtensionUnit(3, PROPSETID_CAMERA_XU, {})})}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ks::uvc::Topology t = Parse(c.bytes);
        EXPECT_TRUE(t.valid);
        EXPECT_EQ(t.units.size(), c.units);
    }
    EXPECT_FALSE(Parse(cases[1].bytes).units[0].guid == PROPSETID_CAMERA_XU);
    EXPECT_EQ(Parse(cases[2].bytes).units[0].controls, (Bytes{0x0F, 0x01}));
    EXPECT_EQ(ks::uvc::FirstControl(Parse(cases[3].bytes).units[0]), 0);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        bytes[c.at] = c.value;
        const ks::uvc::Topology t = Parse(bytes);
        EXPECT_FALSE(t.valid);
        // Whatever was read before the fault is in order.
        ASSERT_LE(t.units.size(), 1u);
        if (!t.units.empty()) {
            EXPECT_EQ(t.units[0].id, 2);
        }
    }
}

TEST(UvcDescriptors, EveryPrefixEndsCleanly) {
    const Bytes bytes = CameraDescriptors();
    const size_t xuEnd = CameraXuOffset(bytes) + bytes[CameraXuOffset(bytes)];
    for (size_t n = 0; n <= bytes.size(); ++n) {
        SCOPED_TRACE(n);
        const ks::uvc::Topology t =
            Parse(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        EXPECT_LE(t.units.size(), 3u);
        // The camera's unit is never taken from a cut descriptor.
        if (n < xuEnd) {
            EXPECT_LT(t.units.size(), 2u);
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
    EXPECT_EQ(Parse(bytes, 0, 1).units.size(), 3u);
    EXPECT_EQ(Parse(bytes, 0, 2).units.size(), 1u);
    EXPECT_EQ(Parse(bytes, 0, 0).units.size(), 3u); // unknown: the first
}

} // namespace
