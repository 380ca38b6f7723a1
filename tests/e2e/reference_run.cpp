// The update of the end-to-end run made on the in-process simulated camera, in virtual time:
// the reference the run through the real driver is compared with. In DIR it writes the image
// it offers the camera (camera.src), the camera's set and get requests in the trace format
// (trace), where the phases of the update begin as request indices over those requests
// (phases: "NAME INDEX" lines), and what the user saw (seen). The 128 KiB update runs the
// procedure alone, as the program updates only 64 KiB cameras.
//
//     reference-run 64|128 DIR
#include "app/updater_app.h"
#include "main/headless_user.h"
#include "platform/devenum/sim/devices.h"
#include "platform/rt/clock.h"
#include "platform/ui/resources.h"
#include "procedure_run.h"
#include "res/resources.h"
#include "sim/factory_camera.h"
#include "sim/trace_text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr DWORD kErasePauseMs = 1000;

std::vector<uint8_t> ImageBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 9)) % 0xFE);
    constexpr char kSignature[] = "QX7D7021";
    std::copy_n(kSignature, 8, bytes.begin());
    return bytes;
}

bool IsSetOrGet(const sim::Request& r) {
    return r.IsSet() || r.IsGet();
}
bool IsFlashRead(const sim::Request& r) {
    return r.selector == 3 && r.IsSet() && r.sent.size() > 2 && (r.sent[2] & 0x80);
}
bool IsFlashWrite(const sim::Request& r) {
    return r.selector == 3 && r.IsSet() && r.sent.size() > 2 && !(r.sent[2] & 0x80);
}
// A byte put in the SPI master's transmit register.
bool IsSpiByte(const sim::Request& r, uint8_t byte) {
    return r.selector == 1 && r.IsSet() && r.sent == std::vector<uint8_t>{0x82, 0x10, byte, 0x00};
}
// The first register write is the update's: it drives the write-protect pin.
bool IsRegisterWrite(const sim::Request& r) {
    return r.selector == 1 && r.IsSet() && r.sent.size() == 4 && r.sent[3] == 0x00;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string(argv[1]) != "64" && std::string(argv[1]) != "128")) {
        std::fprintf(stderr, "usage: reference-run 64|128 DIR\n");
        return 2;
    }
    const bool large = std::string(argv[1]) == "128";
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> image = ImageBytes(large ? 0x20000 : 0x10000);
    {
        std::ofstream out(dir / "camera.src", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }

    rt::ScopedVirtualClock clock;
    devenum::sim::ScopedDevices devices;
    sim::FactoryOptions options;
    if (large) options.part = sim::parts::kWinbondEF3011;
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(options);
    devenum::sim::AddCamera(L"USB Camera", camera);

    // Requests made before the pause after the erase.
    std::atomic<int> erasePauseAt{-1};
    clock.clock.SetHook([&](DWORD ms) {
        int none = -1;
        if (ms == kErasePauseMs) erasePauseAt.compare_exchange_strong(none, camera->RequestCount());
    });

    std::FILE* seen = std::fopen((dir / "seen").c_str(), "w");
    if (!seen) return 1;
    int exitCode = 0;
    {
        ui::headless::ScopedHeadless ui;
        ui::SetResourceModule(&res::Module());
        ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
        program::PlayHeadlessUser(ui.backend, seen);
        std::filesystem::current_path(dir);
        if (AfxGetApp() != &theApp) return 1;
        if (large) {
            exitCode = e2e::RunUpdateProcedure(FLASH_SIZE_128K, L"camera.src", seen);
        } else {
            exitCode = AfxWinMain(L"/opt/vaneo/CameraUpdater.exe");
            program::PrintSeen(ui.backend, exitCode, seen);
        }
    }
    std::fclose(seen);
    clock.clock.SetHook(nullptr);

    // Indices over the set and get requests alone: the driver answers the others itself.
    const std::vector<sim::Request> trace = camera->Trace();
    std::ofstream lines(dir / "trace");
    std::vector<int> counted(trace.size() + 1, 0);
    int writes = 0, lastWrite = -1, protection = -1, programming = -1;
    for (size_t i = 0; i < trace.size(); ++i) {
        const sim::Request& r = trace[i];
        counted[i + 1] = counted[i] + (IsSetOrGet(r) ? 1 : 0);
        if (IsSetOrGet(r)) lines << sim::TraceLine(r) << "\n";
        if (IsRegisterWrite(r) && protection < 0) protection = static_cast<int>(i);
        if (IsFlashWrite(r)) {
            lastWrite = static_cast<int>(i);
            if (++writes == 100) programming = static_cast<int>(i);
        }
    }
    // While the chip erases: its first status read after the erase command.
    int erasing = -1;
    bool eraseSent = false;
    for (size_t i = 0; i < trace.size() && erasing < 0; ++i) {
        eraseSent = eraseSent || IsSpiByte(trace[i], 0x60) || IsSpiByte(trace[i], 0xC7);
        if (eraseSent && IsSpiByte(trace[i], 0x05)) erasing = static_cast<int>(i);
    }
    // The blank check reads the erased flash before the first write.
    int blankCheck = -1;
    if (erasePauseAt >= 0)
        for (size_t i = static_cast<size_t>(erasePauseAt.load()); i < trace.size(); ++i)
            if (IsFlashRead(trace[i])) {
                blankCheck = static_cast<int>(i);
                break;
            }
    int verify = -1;
    for (size_t i = lastWrite < 0 ? trace.size() : size_t(lastWrite); i < trace.size(); ++i)
        if (IsFlashRead(trace[i])) {
            verify = static_cast<int>(i);
            break;
        }
    std::ofstream phases(dir / "phases");
    auto put = [&](const char* name, int index) {
        if (index >= 0) phases << name << " " << counted[static_cast<size_t>(index)] << "\n";
    };
    put("write-protection", protection);
    put("erase", erasing);
    put("blank-check", blankCheck);
    put("programming", programming);
    put("verify", verify);
    phases << "total " << counted.back() << "\n";
    return exitCode;
}
