// The simulated camera served to a real USB host through the UVC gadget function: a factory
// camera whose flash is kept in a file between runs, which logs the extension-unit requests it
// receives and can stall, answer short or disconnect at a chosen request. Runs until it is
// told to stop (SIGTERM, SIGINT), the gadget goes away, or it disconnects itself.
#include "sim/factory_camera.h"
#include "sim/flash_file.h"
#include "sim/gadget/camera_function.h"
#include "sim/gadget/uvc_gadget.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

struct Options {
    std::string device;
    std::string flash;
    std::string log;
    std::string udc; // the gadget's UDC attribute in configfs
    int unit = 0;
    bool large = false; // a 128 KiB flash instead of the factory's 64 KiB
    sim::gadget::Faults faults;
};

int Usage() {
    std::fprintf(
        stderr,
        "usage: emulated-camera --flash FILE --log FILE --unit XU_ID [--udc FILE] "
        "[--flash-kib 64|128] [--device NODE] [--stall-at K] [--short-at K] [--unbind-at K]\n");
    return 2;
}

bool Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--device")
            o->device = value;
        else if (name == "--flash")
            o->flash = value;
        else if (name == "--log")
            o->log = value;
        else if (name == "--udc")
            o->udc = value;
        else if (name == "--unit")
            o->unit = std::atoi(value.c_str());
        else if (name == "--flash-kib" && (value == "64" || value == "128"))
            o->large = value == "128";
        else if (name == "--stall-at")
            o->faults.stallAt = std::atoi(value.c_str());
        else if (name == "--short-at")
            o->faults.shortReplyAt = std::atoi(value.c_str());
        else if (name == "--unbind-at")
            o->faults.unbindAt = std::atoi(value.c_str());
        else
            return false;
    }
    return argc % 2 == 1 && !o->flash.empty() && !o->log.empty() && o->unit > 0 && o->unit < 256;
}

int Fail(const std::string& text) {
    std::fprintf(stderr, "emulated-camera: %s\n", text.c_str());
    return 1;
}

// Unbinding the gadget from its controller is a removal as the host sees it.
bool Unbind(const std::string& udc) {
    std::ofstream out(udc);
    out << "\n";
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) return Usage();
    if (options.faults.unbindAt >= 0 && options.udc.empty()) return Usage();

    sim::FactoryOptions factory;
    if (options.large) factory.part = sim::parts::kWinbondEF3011;
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(factory);
    std::vector<uint8_t>& flash = camera->controller.flash.memory;
    std::string error;
    if (sim::LoadFlashFile(options.flash, flash, &error) == sim::FlashFileStatus::Failed)
        return Fail(error);
    camera->SetTracing(false);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::fopen(options.log.c_str(), "w"),
                                                        &std::fclose);
    if (!log) return Fail(options.log + ": " + std::strerror(errno));
    // A write per request would cost more than the request where the log sits on a shared
    // folder; the log is written out when the camera stops or disconnects.
    static char logBuffer[1 << 20];
    std::setvbuf(log.get(), logBuffer, _IOFBF, sizeof logBuffer);
    sim::gadget::CameraFunction function(
        camera, static_cast<uint8_t>(options.unit), options.faults,
        [&](const std::string& line) { std::fprintf(log.get(), "%s\n", line.c_str()); });

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const std::string device =
        options.device.empty() ? sim::gadget::FindGadgetNode() : options.device;
    if (device.empty()) return Fail("no UVC gadget node");
    sim::gadget::UvcGadget gadget;
    if (!gadget.Open(device, &error)) return Fail(error);

    int status = 0;
    sim::gadget::Event event;
    while (!g_stop && gadget.Next(100, &event)) {
        if (event.kind == sim::gadget::Event::Data) {
            function.OnData(event.data.data(), event.data.size());
            continue;
        }
        if (event.kind != sim::gadget::Event::Setup) continue;
        const sim::gadget::Answer answer = function.OnSetup(event.setup);
        bool sent = true;
        switch (answer.kind) {
        case sim::gadget::Answer::Reply:
            sent = gadget.Reply(answer.data);
            break;
        case sim::gadget::Answer::AcceptData:
            sent = gadget.AcceptData(answer.length);
            break;
        case sim::gadget::Answer::Stall:
            sent = gadget.Stall();
            break;
        case sim::gadget::Answer::Unbind:
            // Closing first lets the gadget drop the connection without waiting on this node.
            std::fflush(log.get());
            gadget.Close();
            if (!Unbind(options.udc)) status = Fail(options.udc + ": cannot unbind");
            g_stop = 1;
            break;
        }
        if (!sent)
            std::fprintf(stderr, "emulated-camera: answer refused: %s\n", std::strerror(errno));
    }

    if (!sim::SaveFlashFile(options.flash, flash, &error)) return Fail(error);
    std::fprintf(stderr, "emulated-camera: %d extension-unit requests\n", function.RequestCount());
    return status;
}
