// Writes a firmware image for the simulated factory camera: its flash content with the image
// signature in front and another version string in the parameter area, so the updater has
// something newer to put on the camera.
//
//     demo-image <file> [version]
#include "sim/factory_camera.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kSignature[] = "QX7D7021";
constexpr uint32_t kVersionDescriptor = 0x58C0;

struct FileClose {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <file> [version]\n", argv[0]);
        return 2;
    }
    const std::string version = argc == 3 ? argv[2] : "20211015";
    // The descriptor's length byte must hold it, and it must stay inside the parameter area.
    if (version.empty() || version.size() > 30) {
        std::fprintf(stderr, "%s: version must be 1 to 30 characters\n", argv[0]);
        return 2;
    }

    std::vector<uint8_t> image = sim::FactoryCamera()->controller.flash.memory;
    std::memcpy(image.data(), kSignature, std::strlen(kSignature));
    image[kVersionDescriptor] = static_cast<uint8_t>(2 + 2 * version.size());
    image[kVersionDescriptor + 1] = 0x03;
    for (size_t i = 0; i < version.size(); ++i) {
        image[kVersionDescriptor + 2 + 2 * i] = static_cast<uint8_t>(version[i]);
        image[kVersionDescriptor + 3 + 2 * i] = 0x00;
    }

    std::unique_ptr<std::FILE, FileClose> file(std::fopen(argv[1], "wb"));
    if (!file || std::fwrite(image.data(), 1, image.size(), file.get()) != image.size() ||
        std::fflush(file.get()) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
