/*
 * Runs one traced update per image size in virtual time and keeps it. Before the update starts, it
 * records protocol parameters the camera was built with. A sleep hook marks the request count at
 * the first erase pause. The request count is taken again once the procedure ends. The trace and
 * the total virtual sleep are also kept. TracedUpdateOf builds each size at most once and hands
 * out references to the cached result.
 */
#include "bench/traced_update.h"

#include "bench/scenario.h"
#include "link/chip_table.h"
#include "platform/rt/clock.h"

#include <cstring>
#include <map>

namespace bench {
namespace {

constexpr DWORD kErasePauseMs = 1000;

// Tries the record addresses in their listed order and returns the first whose four bytes match,
// or -1 when none does.
int RecordAddressIndex(const sim::Controller& controller) {
    for (int i = 0; i < 6; ++i)
        if (std::memcmp(&controller.memory[g_romVersionAddresses[i]], "702R", 4) == 0) return i;
    return -1;
}

TracedUpdate Make(int32_t imageSize) {
    TracedUpdate run;
    run.imageSize = imageSize;
    rt::ScopedVirtualClock clock;
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(CameraOptions(imageSize));
    run.spiDonePolls = camera->controller.spiDonePolls;
    run.eraseBusyReads = camera->controller.flash.eraseBusyReads;
    run.statusWriteBusyReads = camera->controller.flash.statusWriteBusyReads;
    run.flashIdBytes = camera->controller.flash.Part().rdid.count;
    run.romRecordAddressIndex = RecordAddressIndex(camera->controller);
    // The hook sees every virtual sleep; the `< 0` guard keeps only the first 1000 ms one.
    clock.clock.SetHook([&](DWORD ms) {
        if (ms == kErasePauseMs && run.erasePauseAt < 0) run.erasePauseAt = camera->RequestCount();
    });

    CXuDevice device;
    Prepare(device, camera, ImageBytes(imageSize));
    run.updated = device.UpdateFirmware(nullptr, nullptr) == 1;
    // Taken before the restart, so every request at or after this count belongs to the restart.
    run.procedureEnd = camera->RequestCount();
    if (run.updated) device.RestartController();
    run.trace = camera->Trace();
    run.pausedMs = clock.clock.SleptMs();
    // The hook captures `run` and `camera` by reference, so it is cleared before both go out of
    // scope.
    clock.clock.SetHook(nullptr);
    return run;
}

} // namespace

const TracedUpdate& TracedUpdateOf(int32_t imageSize) {
    static std::map<int32_t, TracedUpdate> runs;
    auto it = runs.find(imageSize);
    // std::map nodes do not move on later inserts, so references returned earlier stay valid.
    if (it == runs.end()) it = runs.emplace(imageSize, Make(imageSize)).first;
    return it->second;
}

} // namespace bench
