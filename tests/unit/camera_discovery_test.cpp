/*
 * Runs the camera search and the removal test against simulated video input devices, each of which
 * may carry a simulated camera set up by a Kind. Plug registers one device per Kind. The Discovery
 * fixture gives each test an apartment, the device list and a fresh CXuDevice. FindCamera walks
 * the list, keeps a record of the first camera answering chip id 0x16, and sets its node id and
 * flash-size mode. Each case then reads the cameras' request counts to see which devices the
 * search examined, and checks the record that was kept.
 */
#include "link/xu_device.h"
#include "platform/devenum/sim/devices.h"
#include "platform/rt/clock.h"
#include "support/camera_fixture.h"
#include "update/camera_discovery.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace dev = devenum::sim;

enum class Kind {
    Camera16,       // the camera: chip id 0x16 on node id 1
    Camera17,       // another controller
    Camera128K,     // chip id 0x16, then the second chip-id read fails
    NoCamera,       // a video device with no extension unit
    Node2Only,      // answers on node id 2 only
    Node3Only,      // extension unit at node index 3, answering there only
    NodeZero,       // no topology; answers on node id 0
    Silent,         // a node answers the search, but no register request
    NoPropertyBag,  // property bag cannot be bound
    NoFilter,       // filter cannot be bound
    NoFriendlyName, // "FriendlyName" cannot be read
};

struct Plugged {
    std::shared_ptr<sim::Camera> camera;
    std::wstring name;
};

// Device n gets friendly name "Device n" and path "pathn". Every kind except NoCamera gets a
// camera, so c is null only for NoCamera, which falls to the default branch and never dereferences
// it.
Plugged Plug(Kind kind, int n) {
    dev::DeviceSpec spec;
    spec.friendlyName = L"Device " + std::to_wstring(n);
    spec.devicePath = L"path" + std::to_wstring(n);
    if (kind != Kind::NoCamera) spec.camera = sim::Camera::Create();
    sim::Camera* c = spec.camera.get();
    switch (kind) {
    case Kind::Camera17:
        c->controller.chipId = 0x17;
        break;
    case Kind::Camera128K:
        // By the time of this request the first chip-id read has succeeded, so the camera is still
        // accepted. Only its flash size falls back to FLASH_SIZE_128K, as the
        // SecondChipIdReadFails case expects.
        c->FailAt(3, E_FAIL);
        break; // the set of the second chip-id read
    case Kind::Node2Only:
        c->requestNodeIds = {2};
        break;
    case Kind::Node3Only:
        // Three other nodes come first, so the extension unit sits at node index 3. Requests are
        // answered on node id 3 only, so the search gets no reply and accepts nothing.
        c->nodes = {{sim::kOtherNodeType},
                    {sim::kOtherNodeType},
                    {sim::kOtherNodeType},
                    {KSNODETYPE_DEV_SPECIFIC}};
        c->requestNodeIds = {3};
        break;
    case Kind::NodeZero:
        // With topology refused the node cannot be found, so the search falls back to node id 0,
        // the only id answered here.
        c->RefuseTopology(true);
        c->requestNodeIds = {0};
        break;
    case Kind::Silent:
        // No node id answers a register request, but the requests are still counted, so this
        // camera shows as examined and is passed over.
        c->requestNodeIds = {};
        break;
    case Kind::NoPropertyBag:
        spec.bindStorageStatus = E_FAIL;
        break;
    case Kind::NoFilter:
        spec.bindObjectStatus = E_FAIL;
        break;
    case Kind::NoFriendlyName:
        spec.friendlyName.reset();
        break;
    default:
        break;
    }
    // Copied before the spec is moved into the list. An unreadable friendly name becomes empty,
    // which is what the search's record is expected to hold.
    Plugged plugged{spec.camera, spec.friendlyName.value_or(L"")};
    dev::AddDevice(std::move(spec));
    return plugged;
}

class Discovery : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    // Device i takes index i in the list, so a table's accepted index also gives its expected path
    // "path<i>".
    std::vector<Plugged> PlugAll(const std::vector<Kind>& kinds) {
        std::vector<Plugged> plugged;
        for (size_t i = 0; i < kinds.size(); ++i) plugged.push_back(Plug(kinds[i], int(i)));
        return plugged;
    }
    // True when a request made now reaches this camera.
    bool BoundTo(const sim::Camera& camera) {
        // A register read goes through the filter the device bound to. A rise in this camera's
        // count shows the bound filter really is this camera's.
        const int before = camera.RequestCount();
        uint8_t value;
        device.ReadAsicRegister(0x101F, &value);
        return camera.RequestCount() > before;
    }
    dev::ScopedDevices devices;
    rt::ScopedVirtualClock clock;
    CXuDevice device;
};

struct SearchCase {
    const char* name;
    std::vector<Kind> devices;
    int accepted; // index of the accepted device, -1 for none
    uint32_t nodeId;
    int32_t flashSizeMode;
    std::vector<bool> examined; // which devices' cameras saw a request
};

class DiscoveryTable : public Discovery, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(DiscoveryTable, AcceptsTheFirstCameraWithChipId16) {
    const SearchCase& c = GetParam();
    std::vector<Plugged> plugged = PlugAll(c.devices);

    // FindCamera returns 0 when it keeps a camera and 1 when it walked the list and accepted none.
    EXPECT_EQ(device.FindCamera(), c.accepted < 0 ? 1 : 0);
    std::vector<bool> examined;
    // A device without a camera counts as unexamined. For a device with a camera, any request,
    // even an unanswered one, counts as examined.
    for (const Plugged& p : plugged) examined.push_back(p.camera && p.camera->RequestCount() > 0);
    EXPECT_EQ(examined, c.examined);
    if (c.accepted < 0) {
        EXPECT_TRUE(device.m_devices.empty());
        EXPECT_EQ(device.m_flashSizeMode, FLASH_SIZE_UNKNOWN);
        return;
    }
    ASSERT_EQ(device.m_devices.size(), 1u);
    const DeviceInfo& info = device.m_devices[0];
    EXPECT_EQ(info.friendlyName, plugged[c.accepted].name);
    EXPECT_EQ(info.devicePath, L"path" + std::to_wstring(c.accepted));
    EXPECT_EQ(info.pFilter, device.m_pFilter);
    EXPECT_EQ(info.nodeId, c.nodeId);
    EXPECT_EQ(device.m_nodeId, c.nodeId);
    EXPECT_EQ(device.m_flashSizeMode, c.flashSizeMode);
    EXPECT_TRUE(BoundTo(*plugged[c.accepted].camera));
}

using K = Kind;
// OtherDevicesBefore shows every camera ahead of the match being asked and rejected.
// PassedOverWithoutBagOrFilter shows that a device whose bag or filter cannot be bound gets no
// request at all.
INSTANTIATE_TEST_SUITE_P(
    Table, DiscoveryTable,
    ::testing::Values(
        SearchCase{"OneCamera", {K::Camera16}, 0, 1, FLASH_SIZE_64K, {true}},
        SearchCase{
            "FirstOfTwoCameras", {K::Camera16, K::Camera16}, 0, 1, FLASH_SIZE_64K, {true, false}},
        SearchCase{"OtherDevicesBefore",
                   {K::NoCamera, K::Camera17, K::Silent, K::Camera16},
                   3,
                   1,
                   FLASH_SIZE_64K,
                   {false, true, true, true}},
        SearchCase{"PassedOverWithoutBagOrFilter",
                   {K::NoPropertyBag, K::NoFilter, K::Camera16},
                   2,
                   1,
                   FLASH_SIZE_64K,
                   {false, false, true}},
        SearchCase{"SecondNodeId", {K::Node2Only}, 0, 2, FLASH_SIZE_64K, {true}},
        SearchCase{"NodeIndexThreeIsNotAsked", {K::Node3Only}, -1, 0, 0, {true}},
        SearchCase{"NoNodeFoundReadsNodeZero", {K::NodeZero}, 0, 0, FLASH_SIZE_64K, {true}},
        SearchCase{"SecondChipIdReadFails", {K::Camera128K}, 0, 1, FLASH_SIZE_128K, {true}},
        SearchCase{"UnreadableFriendlyName", {K::NoFriendlyName}, 0, 1, FLASH_SIZE_64K, {true}},
        SearchCase{"NoneAccepted", {K::NoCamera, K::Camera17}, -1, 0, 0, {false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// The enumerator failing part-way through the list ends the search there: the devices before
// count, the ones after are never examined; the removal test sees the camera as gone.
struct BrokenListCase {
    const char* name;
    std::vector<Kind> devices;
    int failFrom; // the Next call that fails first
    int32_t found;
    std::vector<bool> examined;
};

class BrokenList : public Discovery, public ::testing::WithParamInterface<BrokenListCase> {};

TEST_P(BrokenList, EndsTheSearchThere) {
    const BrokenListCase& c = GetParam();
    std::vector<Plugged> plugged = PlugAll(c.devices);
    dev::FailNextFrom(c.failFrom, E_FAIL);
    EXPECT_EQ(device.FindCamera(), c.found);
    std::vector<bool> examined;
    // Every kind in these cases has a camera, since p.camera is read here without a null check.
    for (const Plugged& p : plugged) examined.push_back(p.camera->RequestCount() > 0);
    EXPECT_EQ(examined, c.examined);
    EXPECT_EQ(device.m_devices.size(), c.found == 0 ? 1u : 0u);
    // The removal test compares only friendly names (see RemovalTable), so the other fields do not
    // affect the result.
    const DeviceInfo last{plugged.back().name, L"", nullptr, 1};
    EXPECT_NE(IsCameraRemoved(last), 0);
}

// AtTheFirstDevice fails the very first Next, so nothing is examined. In AfterTheCamera the
// failure comes after the accepted camera and does not undo the acceptance.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenList,
    ::testing::Values(
        BrokenListCase{"BeforeTheCamera", {K::Camera17, K::Camera16}, 1, 1, {true, false}},
        BrokenListCase{"AtTheFirstDevice", {K::Camera16}, 0, 1, {false}},
        BrokenListCase{"AfterTheCamera", {K::Camera16, K::Camera16}, 1, 0, {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, ChipIdIsReadOnNodeIdOneThenTwo) {
    std::vector<Plugged> plugged = PlugAll({K::Node2Only});
    ASSERT_EQ(device.FindCamera(), 0);
    // On node id 1 the set naming register 0x101F goes unanswered, so no get follows it and the
    // search moves on to node id 2.
    const std::vector<std::string> read = {"S1 1F 10 00 FF", "G1 00 00 00 00"};
    EXPECT_EQ(TraceLines(*plugged[0].camera),
              (std::vector<std::string>{"Q0", read[0], "Q0", read[0], read[1], read[0], read[1]}));
    std::vector<ULONG> nodes;
    for (const sim::Request& r : plugged[0].camera->Trace()) nodes.push_back(r.nodeId);
    EXPECT_EQ(nodes, (std::vector<ULONG>{1, 1, 1, 2, 2, 2, 2}));
}

TEST_F(Discovery, SearchThatEndsEarlyChangesNothing) {
    PlugAll({K::Camera16});
    ASSERT_EQ(device.FindCamera(), 0);
    IBaseFilter* filter = device.m_pFilter;

    // No apartment on a worker thread: the enumerator cannot be created.
    int32_t onWorker = 0;
    std::thread([&] { onWorker = device.FindCamera(); }).join();
    EXPECT_EQ(onWorker, CO_E_NOTINITIALIZED);
    // No video input device left: the category is empty.
    dev::Clear();
    EXPECT_EQ(device.FindCamera(), S_FALSE);

    // Neither early end touches the record, filter, node id or flash size left by the first
    // search.
    ASSERT_EQ(device.m_devices.size(), 1u);
    EXPECT_EQ(device.m_devices[0].friendlyName, L"Device 0");
    EXPECT_EQ(device.m_pFilter, filter);
    EXPECT_EQ(device.m_nodeId, 1u);
    EXPECT_EQ(device.m_flashSizeMode, FLASH_SIZE_64K);
}

TEST_F(Discovery, SearchThatAcceptsNoneDropsTheOldRecordOnly) {
    PlugAll({K::Camera16});
    ASSERT_EQ(device.FindCamera(), 0);
    dev::Clear();
    PlugAll({K::Camera17});
    // A walk that accepts nothing drops the old record but keeps the previous flash-size mode.
    EXPECT_EQ(device.FindCamera(), 1);
    EXPECT_TRUE(device.m_devices.empty());
    EXPECT_EQ(device.m_flashSizeMode, FLASH_SIZE_64K);
}

TEST_F(Discovery, PropertiesAreTakenUpToTheFirstNul) {
    // Both strings carry an embedded NUL inside a counted length. The simulated bag returns such
    // values whole, so the cut at the NUL is made by the search.
    dev::DeviceSpec spec{std::wstring(L"Cam\0era", 7), std::wstring(L"p\0q", 3),
                         sim::Camera::Create()};
    dev::AddDevice(spec);
    ASSERT_EQ(device.FindCamera(), 0);
    EXPECT_EQ(device.m_devices[0].friendlyName, L"Cam");
    EXPECT_EQ(device.m_devices[0].devicePath, L"p");
}

// The image size by chip id.
struct SizeCase {
    int chipId; // -1: the read fails
    int32_t mode;
};

class FlashSizeModeTable : public CameraTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FlashSizeModeTable, ByChipId) {
    // Failing request 0 fails the chip-id read itself, which gives FLASH_SIZE_128K.
    if (GetParam().chipId < 0)
        camera->FailAt(0, E_FAIL);
    else
        camera->controller.chipId = static_cast<uint8_t>(GetParam().chipId);
    EXPECT_EQ(device.GetFlashSizeMode(), GetParam().mode);
}

// Thirteen chip ids give FLASH_SIZE_64K. The other ids tried, and a failed read, give
// FLASH_SIZE_128K.
std::vector<SizeCase> SizeCases() {
    std::vector<SizeCase> cases;
    for (int id : {0x15, 0x16, 0x22, 0x23, 0x25, 0x32, 0x33, 0x56, 0x70, 0x71, 0x76, 0x88, 0x90})
        cases.push_back({id, FLASH_SIZE_64K});
    for (int id : {0x00, 0x17, 0x75, 0x89, 0xFF, -1}) cases.push_back({id, FLASH_SIZE_128K});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, FlashSizeModeTable, ::testing::ValuesIn(SizeCases()),
                         [](const auto& info) {
                             return info.param.chipId < 0
                                        ? std::string("ReadFails")
                                        : "Id" + std::to_string(info.param.chipId);
                         });

// The removal test compares friendly names exactly.
struct RemovalCase {
    const char* name;
    std::wstring stored;
    std::vector<std::optional<std::wstring>> present; // nullopt: name cannot be read
    int32_t result;
};

class RemovalTable : public Discovery, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTable, ByFriendlyName) {
    for (const auto& name : GetParam().present) dev::AddDevice({name, L"p", nullptr});
    // The path and node id differ from every listed device, so a match can only come from the
    // name.
    DeviceInfo info{GetParam().stored, L"other path", nullptr, 7};
    EXPECT_EQ(IsCameraRemoved(info), GetParam().result);
}

// A result of 0 means the name is listed, 1 that it is not, and S_FALSE that the category is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Table, RemovalTable,
    ::testing::Values(RemovalCase{"Present", L"USB Camera", {L"Mic", L"USB Camera"}, 0},
                      RemovalCase{"NoDeviceLeft", L"USB Camera", {}, S_FALSE},
                      RemovalCase{"LetterCase", L"USB Camera", {L"usb camera"}, 1},
                      RemovalCase{"TrailingBlank", L"USB Camera", {L"USB Camera "}, 1},
                      RemovalCase{"EmptyMatchesUnreadable", L"", {L"Mic", std::nullopt}, 0},
                      RemovalCase{"EmptyMatchesEmpty", L"", {L""}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, RemovalAfterUnplugAndWithATwinOfTheSameName) {
    auto camera = sim::Camera::Create();
    const dev::DeviceId id = dev::AddCamera(L"USB Camera", camera);
    dev::AddDevice({L"Other", L"p", nullptr, E_FAIL}); // no property bag: skipped
    ASSERT_EQ(device.FindCamera(), 0);
    const DeviceInfo info = device.m_devices[0];
    EXPECT_EQ(IsCameraRemoved(info), 0);

    // The twin keeps the name present after the original is unplugged, because names are all that
    // is compared.
    const dev::DeviceId twin = dev::AddCamera(L"USB Camera", sim::Camera::Create());
    dev::Unplug(id);
    EXPECT_EQ(IsCameraRemoved(info), 0);
    dev::Unplug(twin);
    EXPECT_EQ(IsCameraRemoved(info), 1);

    dev::AddCamera(L"USB Camera", sim::Camera::Create());
    int32_t onWorker = 0;
    // With no apartment on the worker the enumeration fails, so the result is nonzero even though
    // a camera with that name is plugged.
    std::thread([&] { onWorker = IsCameraRemoved(info); }).join();
    EXPECT_NE(onWorker, 0);
    dev::FailCategory(E_FAIL);
    EXPECT_EQ(IsCameraRemoved(info), E_FAIL);
}

} // namespace
