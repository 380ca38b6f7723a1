// A camera fresh from the factory, unprotected and erased through the system's own sequences:
// the flash content shows whether the right pin was driven.
#include "link/chip_table.h"
#include "platform/ui/headless/headless.h"
#include "sim/factory_camera.h"
#include "support/camera_fixture.h"

#include <algorithm>

namespace {

// Every byte must read 0xFF; an empty memory also counts as erased.
bool AllErased(const std::vector<uint8_t>& memory) {
    return std::all_of(memory.begin(), memory.end(), [](uint8_t b) { return b == 0xFF; });
}

bool HoldsOldFirmware(const std::vector<uint8_t>& memory) {
    // Checks the first 0x5800 bytes against the factory content, so memory must hold at least that
    // many bytes.
    for (uint32_t a = 0; a < 0x5800; ++a)
        if (memory[a] != sim::OldFirmwareByte(a)) return false;
    return true;
}

struct FactoryCase {
    const char* name;
    sim::FactoryOptions options;
    bool erased;
};

// Sets the factory camera's protection pin, inverter and config, leaving the other options at
// their defaults.
sim::FactoryOptions With(int gpio, bool inverted, uint8_t wpConfig) {
    sim::FactoryOptions o;
    o.wpGpio = gpio;
    o.wpInverted = inverted;
    o.wpConfig = wpConfig;
    return o;
}

sim::FactoryOptions WithPart(const sim::FlashPart& part) {
    sim::FactoryOptions o;
    o.part = part;
    return o;
}

class FactoryUnprotect : public ::testing::TestWithParam<FactoryCase> {};

TEST_P(FactoryUnprotect, ErasesOnlyWhenTheRightPinIsDriven) {
    const FactoryCase& c = GetParam();
    ui::headless::ScopedHeadless ui;
    BoundCamera b(sim::FactoryCamera(c.options));
    sim::Controller& controller = b.camera->controller;
    // Before anything runs the pin is low and address 0 is protected, so the erase can only land
    // if the unprotect step drives the pin.
    ASSERT_FALSE(controller.WpPinHigh());
    ASSERT_TRUE(controller.flash.IsProtected(0));

    uint8_t record[8] = {};
    ASSERT_EQ(b.device.ReadRomVersion(record), 1);
    // Reading the ROM version leaves g_chipIndex at 8, the entry the later sequences go by.
    EXPECT_EQ(g_chipIndex, 8);
    EXPECT_EQ(b.device.TurnOffWriteProtection(), 1); // the status write is never read back
    // The erase reports success whether or not the flash changed, so only the memory tells the
    // cases apart.
    EXPECT_EQ(b.device.EraseFlash(), 1);

    EXPECT_EQ(AllErased(controller.flash.memory), c.erased);
    EXPECT_EQ(HoldsOldFirmware(controller.flash.memory), !c.erased);
    // Protection is cleared exactly in the cases that erase.
    EXPECT_EQ(controller.flash.protection == 0, c.erased);
    EXPECT_TRUE(ui.backend.Boxes().empty());
}

// Only a config that drives the factory's own GPIO to the level it needs, through the inverter
// when there is one, lets the erase through. Other flash parts, including one with only a bulk
// erase, are erased as well.
INSTANTIATE_TEST_SUITE_P(
    Table, FactoryUnprotect,
    ::testing::Values(FactoryCase{"DefaultConfigDrivesGpio5High", {}, true},
                      FactoryCase{"ExtendedEncodingHigh", With(5, false, 0x5B), true},
                      FactoryCase{"InverterWantsLow", With(6, true, sim::WpConfigFor(6, 1)), true},
                      FactoryCase{"ExtendedEncodingLowThroughInverter", With(6, true, 0x6A), true},
                      FactoryCase{"NoDrive", With(5, false, 0x50), false},
                      FactoryCase{"WrongGpio", With(5, false, sim::WpConfigFor(4, 2)), false},
                      FactoryCase{"WrongLevel", With(5, false, sim::WpConfigFor(5, 1)), false},
                      FactoryCase{"HighThroughInverter", With(6, true, sim::WpConfigFor(6, 2)),
                                  false},
                      FactoryCase{"SstPart", WithPart(sim::parts::kSstBF48), true},
                      FactoryCase{"BulkEraseOnlyPart", WithPart(sim::parts::kSt202011), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FactoryCamera, CarriesTheOldVersionString) {
    // The factory camera reports its old firmware version string through the normal version read,
    // which returns 1.
    BoundCamera b(sim::FactoryCamera());
    char text[100] = {};
    EXPECT_EQ(b.device.ReadFirmwareVersion(text), 1);
    EXPECT_STREQ(text, "20200907");
}

} // namespace
