// Identification, flash layout and version reading on arbitrary controller memory, registers and
// flash content, with a request that fails now and then: the version text is at most 31
// characters and untouched on failure, and the chip index names a row of the table.
#include "fuzz_support.h"

#include "link/chip_table.h"
#include "link/xu_device.h"
#include "platform/rt/clock.h"
#include "sim/camera.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// ROM codes worth meeting: every row's, the one only a probe makes, and their lower case.
std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (const ChipRomEntry& row : g_chipTable) codes.emplace_back(row.romCode, 4);
    codes.emplace_back("749R");
    const size_t n = codes.size();
    for (size_t i = 0; i < n; ++i) {
        std::string lower = codes[i];
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c == 'R' ? 'r' : c; });
        codes.push_back(lower);
    }
    return codes;
}

void PutRecord(FuzzedDataProvider& in, sim::Controller& controller, uint16_t address) {
    static const std::vector<std::string> codes = Codes();
    uint8_t record[8];
    for (uint8_t& b : record) b = in.ConsumeIntegral<uint8_t>();
    if (in.ConsumeBool()) {
        const std::string& code = codes[in.ConsumeIntegralInRange<size_t>(0, codes.size() - 1)];
        std::copy(code.begin(), code.end(), record);
        constexpr uint8_t kSubVersions[] = {0, 1, 2, 3, 0x80, 0xFF};
        constexpr uint8_t kTypes[] = {'0', 'F', 'f', 0};
        if (in.ConsumeBool()) record[5] = in.PickValueInArray(kSubVersions);
        if (in.ConsumeBool()) record[6] = in.PickValueInArray(kTypes);
    }
    for (int i = 0; i < 8; ++i) controller.memory[static_cast<uint16_t>(address + i)] = record[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    rt::ScopedVirtualClock clock;
    std::shared_ptr<sim::Camera> camera = sim::Camera::Create();
    camera->SetTracing(false);
    sim::Controller& c = camera->controller;

    c.flash.Fit(
        sim::parts::kAll[in.ConsumeIntegralInRange<size_t>(0, sim::parts::kAll.size() - 1)]);
    for (uint16_t address : g_romVersionAddresses)
        if (in.ConsumeBool()) PutRecord(in, c, address);
    constexpr uint8_t kChipIds[] = {0x16, 0x89, 0x70, 0x80, 0x00};
    c.chipId = in.ConsumeBool() ? in.PickValueInArray(kChipIds) : in.ConsumeIntegral<uint8_t>();
    c.gpioLevels = in.ConsumeIntegral<uint8_t>();
    for (uint16_t reg : {0x1006, 0x1007, 0x100A, 0x1185})
        c.SetRegister(reg, in.ConsumeIntegral<uint8_t>());
    if (in.ConsumeProbability<float>() < 0.1f)
        camera->memoryReplyCount = in.ConsumeIntegralInRange<int>(0, 12);
    if (in.ConsumeProbability<float>() < 0.2f) {
        const int at = in.ConsumeIntegralInRange<int>(0, 120);
        constexpr HRESULT kStatuses[] = {E_FAIL, S_FALSE};
        if (in.ConsumeBool())
            camera->FailAt(at, in.PickValueInArray(kStatuses));
        else
            camera->UnplugAt(at);
    }

    // The flash: one 64-byte block of the input over the whole array, so a version descriptor
    // comes from the input wherever the layout puts it, and the layout header over that.
    std::vector<uint8_t> block = in.ConsumeBytes<uint8_t>(64);
    block.resize(64, 0xFF);
    for (size_t a = 0; a < c.flash.memory.size(); a += 64)
        std::copy(block.begin(), block.end(), c.flash.memory.begin() + static_cast<ptrdiff_t>(a));
    const std::vector<uint8_t> header = in.ConsumeRemainingBytes<uint8_t>();
    for (size_t i = 0; i < header.size() && i < 43; ++i) c.flash.memory[0x160 + i] = header[i];

    CXuDevice device;
    device.BindFilter(camera->NewFilter());
    device.m_nodeId = 1;
    g_chipIndex = 0;
    char text[100] = {};
    const int result = device.ReadFirmwareVersion(text);

    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(g_chipIndex >= 0 && g_chipIndex < CHIP_TABLE_ROWS);
    const size_t firstWritable = result == 1 ? 31 : 0;
    FUZZ_CHECK(
        std::all_of(text + firstWritable, text + sizeof text, [](char ch) { return ch == 0; }));
    return 0;
}
