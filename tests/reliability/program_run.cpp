#include "program_run.h"

#include "app/updater_app.h"
#include "link/xu_device.h"
#include "platform/notify/sim/device_events.h"
#include "platform/rt/thread.h"
#include "platform/ui/window_model.h"
#include "res/resource.h"
#include "res/resources.h"
#include "sim/factory_camera.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace reliability {
namespace {

// The search's requests at start-up: the node query, the chip id (set, get), then the set of the
// read that sizes the image.
constexpr int kSizeReadIndex = 3;

std::vector<uint8_t> MakeImage(int size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 9) + 3) % 0xFE);
    const char signature[] = "QX7D7021";
    std::copy(signature, signature + 8, bytes.begin());
    return bytes;
}

// The image files, one directory per size, for the life of the process.
class Workspace {
public:
    Workspace() {
        m_root = std::filesystem::temp_directory_path() /
                 ("cu-reliability-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        for (int size : {kImage64K, kImage128K}) {
            std::filesystem::create_directories(Directory(size));
            const std::vector<uint8_t>& bytes = Image(size);
            std::ofstream(Directory(size) / "camera.src", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::filesystem::path Directory(int size) const {
        return m_root / (size == kImage128K ? "128k" : "64k");
    }

private:
    std::filesystem::path m_root;
};

Workspace& TheWorkspace() {
    static Workspace workspace;
    return workspace;
}

// Row 32 is read first, at 0x9FF8; its layout comes from the header at flash 0x160, which here
// points at the factory firmware's parameter area (0x5800, version string at 0x58C0).
void MakePausingModel(sim::Camera& camera) {
    camera.controller.PutRomRecord(0x9FF8, "728R", 1, '0');
    std::vector<uint8_t>& flash = camera.controller.flash.memory;
    auto put = [&](uint32_t at, uint32_t value) { // big-endian, as the header keeps it
        for (int i = 0; i < 4; ++i) flash[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    put(0x160 + 15, 0x5800); // parameter area
    put(0x160 + 19, 0x0F00); // its length
    put(0x160 + 39, 0x6700);
}

// The worker has ended and no box is up: a user can close the dialog now.
bool UpdateEnded() {
    return rt::RunningThreadCount() == 0 && ui::OpenBoxes().empty();
}

} // namespace

const std::vector<uint8_t>& Image(int size) {
    static const std::vector<uint8_t> image64 = MakeImage(kImage64K);
    static const std::vector<uint8_t> image128 = MakeImage(kImage128K);
    return size == kImage128K ? image128 : image64;
}

const char* EndingName(Ending ending) {
    switch (ending) {
    case Ending::Complete:
        return "complete";
    case Ending::Failed:
        return "failed";
    case Ending::StartupRefused:
        return "refused";
    case Ending::Other:
        break;
    }
    return "other";
}

ProgramRun::ProgramRun(const CameraSetup& setup) : m_imageSize(setup.imageSize) {
    const int imageSize = setup.imageSize;
    ResetXuDeviceForTests();
    notify::ResetForTests();
    ui::ResetStartupRecord();
    ui::SetResourceModule(&res::Module());
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    std::filesystem::current_path(TheWorkspace().Directory(imageSize));
    m_uiThread = std::this_thread::get_id();

    sim::FactoryOptions options;
    if (imageSize == kImage128K) options.part = sim::parts::kC22013;
    camera = sim::FactoryCamera(options);
    camera->SetTracing(setup.tracing);
    if (setup.pausingRestart) MakePausingModel(*camera);
    if (imageSize == kImage128K) camera->FailAt(kSizeReadIndex, sim::kStallStatus);
    m_cameraId = devenum::sim::AddCamera(L"USB Camera", camera);
}

ProgramRun::~ProgramRun() {
    camera->SetRequestHook(nullptr);
    clock.clock.SetHook(nullptr);
    rt::JoinAllThreads();
    ResetXuDeviceForTests();
    notify::ResetForTests();
}

void ProgramRun::PullCamera() {
    devenum::sim::Unplug(m_cameraId);
    notify::sim::RemoveUsbDevice(L"\\\\?\\USB#VID_1209&PID_0001#5&1A2B3C4D&0&1");
}

RunResult ProgramRun::Run() {
    // Naming the application object also links it in.
    if (AfxGetApp() != &theApp) return {};
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });
    AfxWinMain(L"/opt/vaneo/CameraUpdater.exe");
    rt::JoinAllThreads();

    RunResult r;
    r.status = ui.backend.State(IDD_UPDATER_DIALOG, IDC_STATUS).text;
    for (const auto& box : ui.backend.Boxes()) r.boxTexts.push_back(box.text);
    r.stalled = ui.backend.Stalled();
    r.virtualMs = clock.clock.NowMs();
    r.requests = camera->RequestCount();
    const std::vector<uint8_t>& flash = camera->controller.flash.memory;
    r.flashIsImage = flash == Image(m_imageSize);
    if (r.status == L"Update complete!")
        r.ending = Ending::Complete;
    else if (r.status == L"Update falied")
        r.ending = Ending::Failed;
    else if (!ui.backend.State(IDD_UPDATER_DIALOG).everVisible)
        r.ending = Ending::StartupRefused;
    return r;
}

} // namespace reliability
