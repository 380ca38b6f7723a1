// The whole update and the controller restart on a factory camera whose answers the input
// decides, request by request: carried out, a failing or S_FALSE status, a stall, a reply
// shorter than asked, another value read from a register, or the camera gone from there on.
// The input may also abandon the update at a request, as a removal or a close does: no later
// request may reach the camera. What the camera never does is lie about its flash, so a result
// of 1 must mean the flash holds the image and, past it, erased bytes. Every run ends within
// the reliability sweeps' bound of virtual time.
//
// Input: a byte for the image (64 KiB, 128 KiB, or 6-16 KiB on the 64 KiB part, which keeps a
// run short), a byte for the SPI master's pace, then one byte per request (below 0xC0: carried
// out; 0xC7, 0xCF, ... 0xFF: carried out, then the update is abandoned) with a second byte for
// a short reply or a register value. Requests past the input's end are carried out.
#include "fuzz_support.h"

#include "link/chip_table.h"
#include "link/serial_flash.h"
#include "link/xu_device.h"
#include "platform/rt/abandon.h"
#include "platform/rt/clock.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/window_model.h"
#include "sim/factory_camera.h"
#include "update/warning.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int IDC_STATUS = 1001;
constexpr int IDC_PROGRESS = 1008;
// As the reliability sweeps: the flash busy wait at its limit, with room.
constexpr uint64_t kVirtualLimitMs = 120'000;

// Each input starts from the globals as the process starts with them: a flash id read that
// fails keeps the bytes of an earlier one.
void ResetGlobals() {
    g_flashMfrId = 0;
    g_flashTypeId = 0;
    g_flashCapId = 0;
    g_chipIndex = 0;
    std::fill(std::begin(g_warningBuffer), std::end(g_warningBuffer), L'\0');
}

std::vector<uint8_t> MakeImage(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 9) + 3) % 0xFE);
    std::copy_n("QX7D7021", 8, bytes.begin());
    return bytes;
}

// The camera's answers, drawn from the input as the requests come.
class Answers {
public:
    Answers(FuzzedDataProvider& in, rt::AbandonToken token) : m_in(in), m_token(std::move(token)) {}

    // The request after which the update was abandoned; -1 for none.
    int AbandonedAt() const { return m_abandonedAt; }

    sim::PlannedFault operator()(int index, const sim::Request& r) {
        FUZZ_CHECK(m_abandonedAt < 0); // nothing reaches the camera once abandoned
        sim::PlannedFault fault;
        if (m_gone) {
            fault.status = sim::kUnpluggedStatus;
            return fault;
        }
        const uint8_t b = m_in.ConsumeIntegral<uint8_t>();
        if (b < 0xC0) return fault;
        switch (b % 8) {
        case 0:
            fault.status = E_FAIL;
            break;
        case 1:
            fault.status = S_FALSE;
            break;
        case 2:
            fault.status = sim::kUnpluggedStatus;
            break;
        case 3:
            fault.status = sim::kStallStatus;
            break;
        case 4:
            if (r.IsGet() && !r.sent.empty())
                fault.replyBytes =
                    m_in.ConsumeIntegral<uint8_t>() % static_cast<int>(r.sent.size());
            break;
        case 5:
            fault.replyAt2 = m_in.ConsumeIntegral<uint8_t>();
            break;
        case 6:
            m_gone = true;
            fault.status = sim::kUnpluggedStatus;
            break;
        default:
            m_abandonedAt = index;
            rt::Abandon(m_token);
            break;
        }
        return fault;
    }

private:
    FuzzedDataProvider& m_in;
    rt::AbandonToken m_token;
    bool m_gone = false;
    int m_abandonedAt = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint8_t sizeChoice = in.ConsumeIntegral<uint8_t>();
    const uint8_t pace = in.ConsumeIntegral<uint8_t>();

    const bool big = sizeChoice % 8 == 1;
    const size_t imageSize = sizeChoice % 8 == 0 ? 0x10000
                             : big               ? 0x20000
                                                 : 0x800u * (1 + sizeChoice % 8);
    sim::FactoryOptions options;
    if (big) options.part = sim::parts::kC22013;
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(options);
    camera->SetTracing(false);
    camera->controller.spiDonePolls = 1 + pace % 3;
    camera->controller.flash.eraseBusyReads = 1 + pace / 3 % 8;

    ResetGlobals();
    rt::ScopedVirtualClock clock;
    ui::headless::ScopedHeadless headless;
    ui::Window* window = ui::CreateWindowModel(nullptr, 102, L"#32770", 0, L"");
    ui::CreateWindowModel(window, IDC_STATUS, L"Static", 0, L"");
    ui::CreateWindowModel(window, IDC_PROGRESS, L"msctls_progress32", 0, L"");

    const std::vector<uint8_t> image = MakeImage(imageSize);
    int result = 0;
    {
        CXuDevice device;
        device.BindFilter(camera->NewFilter());
        device.m_nodeId = 1;
        device.m_flashSizeMode = big ? FLASH_SIZE_128K : FLASH_SIZE_64K;
        device.m_pFirmware.reset(new uint8_t[imageSize]);
        std::copy(image.begin(), image.end(), device.m_pFirmware.get());
        device.m_firmwareSize = static_cast<int32_t>(imageSize);
        device.m_bFirmwareLoaded = TRUE;

        // This thread stands for the update's worker.
        const rt::AbandonToken token = rt::NewAbandonToken();
        rt::BindAbandonToken(token);
        Answers answers(in, token);
        camera->SetFaultPlan(
            [&answers](int index, const sim::Request& r) { return answers(index, r); });
        result = device.UpdateFirmware(window->object->GetDlgItem(IDC_PROGRESS),
                                       window->object->GetDlgItem(IDC_STATUS));
        FUZZ_CHECK(result == 0 || result == 1);
        if (result == 1) {
            const std::vector<uint8_t>& flash = camera->controller.flash.memory;
            FUZZ_CHECK(flash.size() >= image.size());
            FUZZ_CHECK(std::equal(image.begin(), image.end(), flash.begin()));
            FUZZ_CHECK(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(image.size()),
                                   flash.end(), [](uint8_t b) { return b == 0xFF; }));
            device.RestartController();
        }
        FUZZ_CHECK(clock.clock.NowMs() <= kVirtualLimitMs);
        if (answers.AbandonedAt() >= 0)
            FUZZ_CHECK(camera->RequestCount() == answers.AbandonedAt() + 1);
        camera->SetFaultPlan(nullptr);
        rt::BindAbandonToken(nullptr);
    }
    ui::DestroyWindowModel(window);
    return 0;
}
