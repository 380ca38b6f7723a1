/*
 * Provides what the updater window tests share: a firmware image built from the factory flash, a
 * gate that stops the simulated camera's update worker at one flash write, a fixture with a
 * scratch working directory per test, a reader for dialog controls, and pixel tests for
 * screenshots. WriteGate's request hook runs on the worker and blocks inside OnRequest, while the
 * driver thread steers it through HoldAt, WaitHeld and Release. Both sides meet on one mutex and
 * condition variable over m_target and m_heldAt. PlugFactoryCamera attaches the gate, and TearDown
 * must release it before joining threads.
 */
#include "updater_session.h"

#include "app/updater_app.h"
#include "link/xu_device.h"
#include "platform/notify/sim/device_events.h"
#include "platform/rt/thread.h"

#include <cstring>
#include <fstream>
#include <unistd.h>

namespace gui {

std::vector<uint8_t> NewerImage() {
    constexpr uint32_t kVersionDescriptor = 0x58C0;
    const std::string version = "20211015";
    // The image starts as a full copy of the factory flash, so it keeps that size and differs only
    // in the bytes written below.
    std::vector<uint8_t> image = sim::FactoryCamera()->controller.flash.memory;
    std::memcpy(image.data(), "QX7D7021", 8);
    // Each character goes into every other byte, starting two past kVersionDescriptor: the eight
    // characters land at 0x58C2, 0x58C4 and so on up to 0x58D0, and the bytes between them stay
    // untouched.
    for (size_t i = 0; i < version.size(); ++i)
        image[kVersionDescriptor + 2 + 2 * i] = static_cast<uint8_t>(version[i]);
    return image;
}

void WriteGate::Attach(const std::shared_ptr<sim::Camera>& camera) {
    camera->SetRequestHook([this](int, const sim::Request& r) { OnRequest(r); });
}

void WriteGate::OnRequest(const sim::Request& r) {
    constexpr ULONG kFlashSelector = 3;
    constexpr uint8_t kReadFlag = 0x80;
    // Only an 11-byte set request on selector 3 whose third byte lacks the read flag is a
    // candidate; every other request returns at once without taking the lock.
    if (r.selector != kFlashSelector || !r.IsSet() || r.sent.size() != 11 ||
        (r.sent[2] & kReadFlag))
        return;
    // The address is little-endian in the first two bytes: sent[0] = 0x00 and sent[1] = 0x40 give
    // 0x4000.
    const uint32_t address = r.sent[0] | (static_cast<uint32_t>(r.sent[1]) << 8);
    std::unique_lock lock(m_mutex);
    if (m_target != address) return;
    m_heldAt = address;
    m_changed.notify_all();
    // Bounded, so a failed test cannot keep the worker forever.
    m_changed.wait_for(lock, 60s, [&] { return m_target != address; });
    m_heldAt.reset();
    m_changed.notify_all();
}

// A new target also ends a hold at any other address, because OnRequest's wait ends as soon as the
// target differs; the worker then runs on until it reaches the new address.
void WriteGate::HoldAt(uint32_t address) {
    std::lock_guard lock(m_mutex);
    m_target = address;
    m_changed.notify_all();
}

bool WriteGate::WaitHeld(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // This is true only when the current hold is at the current target, so an old hold that is
    // still winding down after a HoldAt does not count; it is false on timeout.
    return m_changed.wait_for(lock, timeout,
                              [&] { return m_heldAt.has_value() && m_heldAt == m_target; });
}

void WriteGate::Release() {
    std::lock_guard lock(m_mutex);
    m_target.reset();
    m_changed.notify_all();
}

void UpdaterSession::SetUp() {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    ResetXuDeviceForTests();
    notify::ResetForTests();
    ui::ResetStartupRecord();
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    m_oldDirectory = std::filesystem::current_path();
    m_directory = std::filesystem::temp_directory_path() /
                  ("updater-gui-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name carries the process id and the test name, and any leftover tree of that name is
    // removed first so each test starts empty.
    std::filesystem::remove_all(m_directory);
    std::filesystem::create_directories(m_directory);
    std::filesystem::current_path(m_directory);
}

void UpdaterSession::TearDown() {
    if (!IsSkipped()) {
        // The gate is released first so that a worker held in OnRequest resumes instead of keeping
        // JoinAllThreads waiting up to the 60-second bound.
        gate.Release();
        if (camera) camera->SetRequestHook(nullptr);
        rt::JoinAllThreads();
        ResetXuDeviceForTests();
        notify::ResetForTests();
        // The old directory is restored before the removal, since the tree being removed is the
        // current directory.
        std::filesystem::current_path(m_oldDirectory);
        std::filesystem::remove_all(m_directory);
    }
    GuiTest::TearDown();
}

void UpdaterSession::PlugFactoryCamera() {
    camera = sim::FactoryCamera();
    devenum::sim::AddCamera(L"USB Camera", camera);
    gate.Attach(camera);
}

void UpdaterSession::PutImage(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::ofstream out(m_directory / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

int UpdaterSession::Run() {
    if (AfxGetApp() != &theApp) return -1;
    return AfxWinMain(L"/opt/vaneo/CameraUpdater.exe");
}

ControlView UpdaterSession::ViewOf(int id) {
    ControlView view;
    GtkWindow* main = Toplevel(kMainTitle);
    if (!main) return view;
    const std::string name = "control-" + std::to_string(id);
    const auto found =
        FindAll(GTK_WIDGET(main), [&](GtkWidget* w) { return name == gtk_widget_get_name(w); });
    if (found.empty()) return view;
    GtkWidget* w = found.front();
    view.found = true;
    view.visible = gtk_widget_get_mapped(w);
    if (GTK_IS_LABEL(w)) view.text = gtk_label_get_text(GTK_LABEL(w));
    if (GTK_IS_PROGRESS_BAR(w)) view.fraction = gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(w));
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(w, GTK_WIDGET(main), 0, 0, &x, &y);
    view.rect = {x, y, a.width, a.height};
    return view;
}

bool IsStatusGreen(Rgb p) {
    return p == Rgb{0, 255, 0};
}

bool BlackOnGreen(const Image& image, Rect area, double minGreen) {
    const int total = area.width * area.height;
    if (total <= 0) return false;
    const int green = image.Count(area, IsStatusGreen);
    const int black = image.Count(area, [](Rgb p) { return p.r < 24 && p.g < 24 && p.b < 24; });
    // Antialiased black text on green only darkens the green: red and blue stay near zero.
    const int blend = image.Count(area, [](Rgb p) { return p.r < 40 && p.b < 40; });
    // For a 100x20 area of 2000 pixels at the default 0.6, at least 1200 must be exactly pure
    // green, at least one must be black, and all 2000 must have red and blue below 40.
    return green >= total * minGreen && black > 0 && blend == total;
}

std::string DescribeArea(const Image& image, Rect area) {
    const int green = image.Count(area, IsStatusGreen);
    const int black = image.Count(area, [](Rgb p) { return p.r < 24 && p.g < 24 && p.b < 24; });
    const int blend = image.Count(area, [](Rgb p) { return p.r < 40 && p.b < 40; });
    return "area " + std::to_string(area.x) + "," + std::to_string(area.y) + " " +
           std::to_string(area.width) + "x" + std::to_string(area.height) + ": green " +
           std::to_string(green) + ", black " + std::to_string(black) + ", blend " +
           std::to_string(blend);
}

double FilledShare(const Image& image, Rect bar) {
    // Only one row is sampled, at half the bar's height; fill pixels are those clearly bluer than
    // both their red and their green.
    const Rect row{bar.x, bar.y + bar.height / 2, bar.width, 1};
    const int filled = image.Count(row, [](Rgb p) { return p.b > p.r + 60 && p.b > p.g + 20; });
    // The count is divided by the full width: 150 fill pixels on a 200-pixel bar give 0.75, and a
    // zero-width bar gives 0.
    return bar.width > 0 ? static_cast<double>(filled) / bar.width : 0;
}

} // namespace gui
