// One run of the whole updater program on the headless dialog framework and a fresh factory
// camera, in virtual time, with whatever faults the caller arms on the camera before the run.
// What a user saw and what the camera's flash holds are read back at the end.
#pragma once
#include "platform/devenum/sim/devices.h"
#include "platform/rt/clock.h"
#include "platform/ui/headless/headless.h"
#include "sim/camera.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace reliability {

inline constexpr int kImage64K = 0x10000;
inline constexpr int kImage128K = 0x20000;

// The image the program finds in its current directory: the signature, then a pattern with no
// block of eight 0xFF bytes, so every block that is not written shows.
const std::vector<uint8_t>& Image(int size);

// How a run ended, as the user saw it.
enum class Ending {
    Complete,       // "Update complete!"
    Failed,         // "Update falied"
    StartupRefused, // a start-up check closed the dialog before any update
    Other,
};
const char* EndingName(Ending ending);

struct RunResult {
    Ending ending = Ending::Other;
    std::wstring status;
    std::vector<std::wstring> boxTexts;
    bool flashIsImage = false;
    bool stalled = false;
    uint64_t virtualMs = 0;
    int requests = 0;
};

struct CameraSetup {
    int imageSize = kImage64K;
    bool tracing = false;
    // A model that pauses after its restart (chip-table row 32, 728R0), with the layout header
    // that leads the version read to the factory firmware's string.
    bool pausingRestart = false;
};

class ProgramRun {
public:
    // A factory camera of the size's flash part. A 128 KiB run needs a camera that the search
    // sizes as such, which this one is only when its second chip-id read fails: the run arms
    // that failure itself.
    explicit ProgramRun(int imageSize, bool tracing = false)
        : ProgramRun(CameraSetup{imageSize, tracing}) {}
    explicit ProgramRun(const CameraSetup& setup);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The program as a user starts it, closed by the user once the update has ended; returns
    // when it has ended.
    RunResult Run();

    // The camera was pulled out: it leaves the device list and the platform reports it. Returns
    // when the dialog has handled it.
    void PullCamera();
    bool OnWorker() const { return std::this_thread::get_id() != m_uiThread; }

    ui::headless::ScopedHeadless ui;
    rt::ScopedVirtualClock clock;
    devenum::sim::ScopedDevices devices;
    std::shared_ptr<sim::Camera> camera;

private:
    int m_imageSize;
    devenum::sim::DeviceId m_cameraId = 0;
    std::thread::id m_uiThread;
};

} // namespace reliability
