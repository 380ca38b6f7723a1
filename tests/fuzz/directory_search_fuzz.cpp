// The image search on a directory of arbitrary names, kinds and contents: it reports the first
// entry, in the search's order, that is a readable file with an image name and the signature,
// and only such an entry, or nothing when there is none.
#include "fuzz_support.h"

#include "platform/utf8.h"
#include "update/firmware_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool HasImageName(const std::string& name) {
    auto endsWith = [&](const char* tail) {
        const size_t n = std::strlen(tail);
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    return endsWith(".SRC") || endsWith(".src");
}

bool StartsWithSignature(const std::string& path) {
    char head[8] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof head);
    return std::memcmp(head, "QX7D7021", 8) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::filesystem::path root = fuzz::Scratch().Native();
    const std::filesystem::path dir = root / "search";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::create_directory(dir);

    constexpr const char* kTails[] = {".src", ".SRC", ".Src", ".sRC", "src", ".src.", ""};
    std::vector<std::string> files; // names of the regular files made
    const int entries = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < entries; ++i) {
        std::string name = in.ConsumeRandomLengthString(24);
        if (in.ConsumeBool()) name += in.PickValueInArray(kTails);
        name.erase(
            std::remove_if(name.begin(), name.end(), [](char ch) { return ch == '/' || ch == 0; }),
            name.end());
        if (name.empty() || name == "." || name == ".." || name.size() > 200) continue;
        const std::filesystem::path path = dir / name;
        if (std::filesystem::exists(path, ignored)) continue;
        const int kind = in.ConsumeIntegralInRange<int>(0, 3);
        if (kind == 3) {
            std::filesystem::create_directory(path, ignored);
            continue;
        }
        std::string content = kind == 0 ? "QX7D7021" : "";
        content += in.ConsumeRandomLengthString(12);
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        // An image the search may see but not read.
        if (kind == 2) chmod(path.c_str(), 0);
        files.push_back(name);
    }

    std::wstring found = L"untouched";
    const int result = FindFirmwareFile(&found, text::FromNativeName(dir.string()));

    // What the search should report: the first qualifying name in its own order, which sorts
    // the names as wide text; any name, UTF-8 or not.
    std::vector<std::wstring> qualifying;
    for (const std::string& name : files) {
        const std::string path = (dir / name).string();
        if (HasImageName(name) && access(path.c_str(), R_OK) == 0 && StartsWithSignature(path))
            qualifying.push_back(text::FromNativeName(name));
    }
    std::sort(qualifying.begin(), qualifying.end());
    if (result == 1) {
        const std::wstring prefix = text::FromNativeName(dir.string()) + L"/";
        FUZZ_CHECK(found.rfind(prefix, 0) == 0);
        const std::string path = text::ToNativeName(found);
        FUZZ_CHECK(HasImageName(path) && StartsWithSignature(path));
        FUZZ_CHECK(!qualifying.empty());
        FUZZ_CHECK(found == prefix + qualifying.front());
    } else {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(found == L"untouched");
        FUZZ_CHECK(qualifying.empty());
    }
    return 0;
}
