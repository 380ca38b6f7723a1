// The VideoControl descriptor parser on arbitrary bytes: the first byte picks the interface
// number, the second the configuration, the rest is the sysfs `descriptors` file. No read past
// the buffer (the sanitizers watch a copy of exactly its size), what comes out is sound, and the
// walk along the video path puts every entity in exactly once.
#include "fuzz_support.h"
#include "platform/ks/linux/descriptors.h"
#include "platform/ks/linux/video_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int interfaceNumber = data[0];
    const int configuration = data[1];
    const size_t length = size - 2;
    const auto bytes = std::make_unique<uint8_t[]>(length);
    if (length) std::memcpy(bytes.get(), data + 2, length);
    const ks::uvc::Topology t =
        ks::uvc::ParseVideoControl({bytes.get(), length}, interfaceNumber, configuration);
    // An entity takes four bytes at least, an extension unit twenty-four.
    FUZZ_CHECK(t.entities.size() * 4 <= length);
    for (const ks::uvc::Entity& entity : t.entities) {
        FUZZ_CHECK(entity.subtype >= ks::uvc::kInputTerminal &&
                   entity.subtype <= ks::uvc::kEncodingUnit);
        if (entity.subtype != ks::uvc::kExtensionUnit) FUZZ_CHECK(entity.controls.empty());
        if (entity.subtype == ks::uvc::kInputTerminal) FUZZ_CHECK(entity.sources.empty());
        if (entity.subtype > ks::uvc::kSelectorUnit)
            FUZZ_CHECK(entity.subtype == ks::uvc::kExtensionUnit || entity.sources.size() == 1);
        FUZZ_CHECK(entity.controls.size() < 256);
        FUZZ_CHECK(entity.sources.size() < 256);
        const uint8_t first = ks::uvc::FirstControl(entity);
        if (first) FUZZ_CHECK(entity.controls[(first - 1) / 8] & (1u << ((first - 1) % 8)));
    }

    // The same entities, the input terminals first in descriptor order.
    const std::vector<ks::uvc::Entity> path = ks::uvc::AlongVideoPath(t.entities);
    FUZZ_CHECK(path.size() == t.entities.size());
    std::vector<uint8_t> inputs;
    for (const ks::uvc::Entity& entity : t.entities)
        if (entity.subtype == ks::uvc::kInputTerminal) inputs.push_back(entity.id);
    for (size_t i = 0; i < inputs.size(); ++i) FUZZ_CHECK(path[i].id == inputs[i]);
    const auto key = [](const ks::uvc::Entity& e) { return std::make_pair(e.id, e.subtype); };
    std::vector<std::pair<uint8_t, uint8_t>> before, after;
    for (const ks::uvc::Entity& entity : t.entities) before.push_back(key(entity));
    for (const ks::uvc::Entity& entity : path) after.push_back(key(entity));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    FUZZ_CHECK(before == after);
    return 0;
}
