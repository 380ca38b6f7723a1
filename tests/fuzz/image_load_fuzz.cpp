// The image loader on arbitrary file bytes and lengths, under each flash-size mode, with and
// without an image held before: a refused file leaves the held image as it was, and an accepted
// one is held exactly as the file holds it.
#include "fuzz_support.h"

#include "link/xu_device.h"
#include "platform/rt/file_faults.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kSizes[] = {0x10000, 0x20000, 0xFFFF, 0x10001, 0x1FFFF, 0x20001};

std::vector<uint8_t> Held(const CXuDevice& device) {
    if (!device.m_pFirmware) return {};
    return {device.m_pFirmware.get(), device.m_pFirmware.get() + device.m_firmwareSize};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CXuDevice device;
    constexpr int32_t kModes[] = {FLASH_SIZE_UNKNOWN, FLASH_SIZE_64K, FLASH_SIZE_128K, 7};
    device.m_flashSizeMode = in.PickValueInArray(kModes);

    // Some runs start with an image already held.
    if (in.ConsumeBool()) {
        const int32_t heldSize = device.m_flashSizeMode == FLASH_SIZE_128K ? 0x20000 : 0x10000;
        device.m_pFirmware.reset(new uint8_t[heldSize]);
        std::memset(device.m_pFirmware.get(), 0x5A, heldSize);
        device.m_firmwareSize = heldSize;
        device.m_bFirmwareLoaded = TRUE;
    }
    const std::vector<uint8_t> before = Held(device);
    const BOOL loadedBefore = device.m_bFirmwareLoaded;

    // The file: a length near the sizes the camera takes, or the input's own; its head from the
    // input, the rest one repeated byte. A read that delivers less than the file holds, at times.
    const bool ownLength = in.ConsumeBool();
    const int32_t length = ownLength ? static_cast<int32_t>(in.ConsumeIntegralInRange<int>(0, 300))
                                     : in.PickValueInArray(kSizes);
    const uint8_t filler = in.ConsumeIntegral<uint8_t>();
    const int64_t readLimit = in.ConsumeBool() ? in.ConsumeIntegralInRange<int64_t>(0, length) : -1;
    const bool missing = in.ConsumeProbability<float>() < 0.02f;
    std::vector<uint8_t> file(static_cast<size_t>(length), filler);
    const std::vector<uint8_t> head = in.ConsumeRemainingBytes<uint8_t>();
    std::copy_n(head.begin(), std::min(head.size(), file.size()), file.begin());

    fuzz::ScratchDir& dir = fuzz::Scratch();
    const std::wstring path = missing ? dir.Path(L"none.src") : dir.Write(L"image.src", file);
    rt::LimitFileReadsForTests(readLimit);
    const int result = device.LoadFirmwareFile(path);
    rt::LimitFileReadsForTests(-1);

    if (result == 1) {
        const int32_t wanted = device.m_flashSizeMode == FLASH_SIZE_64K    ? 0x10000
                               : device.m_flashSizeMode == FLASH_SIZE_128K ? 0x20000
                                                                           : -1;
        FUZZ_CHECK(length == wanted);
        FUZZ_CHECK(readLimit < 0 || readLimit >= length);
        FUZZ_CHECK(std::memcmp(file.data(), "QX7D", 4) == 0);
        FUZZ_CHECK(device.m_bFirmwareLoaded && device.m_firmwareSize == length);
        FUZZ_CHECK(Held(device) == file);
    } else {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(Held(device) == before);
        FUZZ_CHECK(device.m_bFirmwareLoaded == loadedBefore);
    }
    return 0;
}
