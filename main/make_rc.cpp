// Host tool of the Windows build: writes the resource script, the icon files and the manifest
// from the resource data in res/ into a directory.
//
//     make-rc OUT_DIR ARCHITECTURE     (ARCHITECTURE: x86 or amd64)
#include "res/manifest.h"
#include "res/rc/icon_file.h"
#include "res/rc/rc_script.h"
#include "res/resources.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool Write(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (out) return true;
    std::fprintf(stderr, "make-rc: cannot write %s\n", path.c_str());
    return false;
}

bool Write(const std::string& path, const std::string& text) {
    return Write(path, text.data(), text.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-rc OUT_DIR ARCHITECTURE\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const ui::ResourceModule& module = res::Module();
    for (const ui::IconResource& icon : module.icons) {
        const std::vector<uint8_t> file = res::rc::IconFile(icon);
        if (file.empty()) {
            std::fprintf(stderr, "make-rc: icon %u has no picture\n", icon.id);
            return 1;
        }
        if (!Write(dir + res::rc::IconFileName(icon.id), file.data(), file.size())) return 1;
    }
    const res::rc::ScriptFiles files{"updater.manifest"};
    if (!Write(dir + files.manifest, res::Manifest(argv[2]))) return 1;
    if (!Write(dir + "updater.rc", res::rc::RcScript(module, res::Version(), files))) return 1;
    return 0;
}
