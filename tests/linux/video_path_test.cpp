// The order of a camera's entities as topology nodes: along the video path from the input
// terminals, whatever order the descriptors list them in; entities off the path last.
#include "platform/ks/ks.h"
#include "platform/ks/linux/video_path.h"

#include <gtest/gtest.h>

namespace {

using ks::uvc::Entity;

// Short names for the entity subtypes, so each case reads as a row of descriptors.
constexpr uint8_t IT = ks::uvc::kInputTerminal;
constexpr uint8_t OT = ks::uvc::kOutputTerminal;
constexpr uint8_t SU = ks::uvc::kSelectorUnit;
constexpr uint8_t PU = ks::uvc::kProcessingUnit;
constexpr uint8_t XU = ks::uvc::kExtensionUnit;

// Only the fields the order depends on. AlongVideoPath links entities through the ids in
// `sources`.
struct Spec {
    uint8_t subtype;
    uint8_t id;
    std::vector<uint8_t> sources;
};

// Builds bare entities in descriptor order and returns their ids in the order AlongVideoPath gives
// them.
std::vector<uint8_t> PathIds(const std::vector<Spec>& specs) {
    std::vector<Entity> entities;
    for (const Spec& s : specs) {
        Entity e;
        e.subtype = s.subtype;
        e.id = s.id;
        e.sources = s.sources;
        entities.push_back(e);
    }
    std::vector<uint8_t> ids;
    for (const Entity& e : ks::uvc::AlongVideoPath(std::move(entities))) ids.push_back(e.id);
    return ids;
}

// "Two input terminals": 7 and 1 come first. Their consumers follow: SU 6 (from 7) and PU 8 (from
// 1). Then XU 9 (from 8). That gives 7, 1, 6, 8, 9. "A loop": 1 leads to XU 4, whose consumers 3
// and 5 follow in descriptor order. XU 3 is not visited again.
TEST(VideoPath, NodesFollowTheVideoFromTheInputTerminals) {
    struct Case {
        const char* name;
        std::vector<Spec> descriptorOrder;
        std::vector<uint8_t> path;
    } cases[] = {
        {"extension unit listed first",
         {{OT, 2, {4}}, {XU, 4, {3}}, {IT, 1, {}}, {PU, 3, {1}}},
         {1, 3, 4, 2}},
        {"two extension units in a row, two outputs",
         {{OT, 5, {4}}, {XU, 3, {2}}, {XU, 4, {3}}, {IT, 1, {}}, {PU, 2, {1}}, {OT, 6, {4}}},
         {1, 2, 3, 4, 5, 6}},
        {"extension unit listed last",
         {{IT, 1, {}}, {PU, 2, {1}}, {OT, 3, {4}}, {XU, 4, {2}}},
         {1, 2, 4, 3}},
        {"consumers of one entity in descriptor order",
         {{IT, 1, {}}, {PU, 2, {1}}, {OT, 5, {2}}, {XU, 3, {2}}, {XU, 4, {2}}},
         {1, 2, 5, 3, 4}},
        {"two input terminals, breadth first",
         {{IT, 7, {}}, {XU, 9, {8}}, {PU, 8, {1}}, {SU, 6, {7, 8}}, {IT, 1, {}}},
         {7, 1, 6, 8, 9}},
        {"off the path: last, in descriptor order",
         {{XU, 9, {12}}, {IT, 1, {}}, {PU, 2, {1}}, {OT, 10, {11}}, {OT, 3, {2}}},
         {1, 2, 3, 9, 10}},
        {"no input terminal: descriptor order",
         {{XU, 4, {3}}, {PU, 3, {1}}, {OT, 2, {4}}},
         {4, 3, 2}},
        {"a loop is walked once",
         {{IT, 1, {}}, {XU, 3, {4}}, {XU, 4, {3, 1}}, {OT, 5, {4}}},
         {1, 4, 3, 5}},
        {"an entity that names itself", {{IT, 1, {}}, {PU, 2, {2, 1}}, {OT, 3, {2}}}, {1, 2, 3}},
        {"no entities", {}, {}},
    };
    // SCOPED_TRACE adds the failing case's name to any mismatch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathIds(c.descriptorOrder), c.path);
    }
}

// The input terminal moves ahead of the extension unit, and each entity keeps its terminal type,
// GUID, controls and sources.
TEST(VideoPath, EntitiesKeepTheirFields) {
    Entity xu;
    xu.subtype = XU;
    xu.id = 4;
    xu.sources = {1};
    xu.guid = PROPSETID_CAMERA_XU;
    xu.controls = {0x0F};
    Entity it;
    it.subtype = IT;
    it.id = 1;
    it.terminalType = ks::uvc::kCameraTerminalType;
    const std::vector<Entity> path = ks::uvc::AlongVideoPath({xu, it});
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].terminalType, ks::uvc::kCameraTerminalType);
    EXPECT_TRUE(path[1].guid == PROPSETID_CAMERA_XU);
    EXPECT_EQ(path[1].controls, std::vector<uint8_t>{0x0F});
    EXPECT_EQ(path[1].sources, std::vector<uint8_t>{1});
}

} // namespace
