// The VideoControl descriptor parser on arbitrary bytes: the first byte picks the interface
// number, the second the configuration, the rest is the sysfs `descriptors` file. No read past
// the buffer (the sanitizers watch a copy of exactly its size), and what comes out is sound.
#include "fuzz_support.h"
#include "platform/ks/linux/descriptors.h"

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
    // A unit takes four bytes at least, an extension unit twenty-four.
    FUZZ_CHECK(t.units.size() * 4 <= length);
    for (const ks::uvc::Unit& unit : t.units) {
        FUZZ_CHECK(unit.subtype >= ks::uvc::kSelectorUnit &&
                   unit.subtype <= ks::uvc::kEncodingUnit);
        if (unit.subtype != ks::uvc::kExtensionUnit) FUZZ_CHECK(unit.controls.empty());
        FUZZ_CHECK(unit.controls.size() < 256);
        const uint8_t first = ks::uvc::FirstControl(unit);
        if (first) FUZZ_CHECK(unit.controls[(first - 1) / 8] & (1u << ((first - 1) % 8)));
    }
    return 0;
}
