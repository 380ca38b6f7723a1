#include "update/firmware_file.h"

#include "link/xu_device.h"
#include "platform/rt/files.h"
#include "platform/ui/ui.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t IMAGE_SIZE_64K = 0x10000;
constexpr int32_t IMAGE_SIZE_128K = 0x20000;

bool EndsWith(const std::wstring& name, const std::wstring& tail) {
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// Exactly these letter cases: "fw.Src" is not an image.
bool HasFirmwareExtension(const std::wstring& name) {
    return EndsWith(name, std::wstring(L".") + FIRMWARE_EXT_UPPER) ||
           EndsWith(name, std::wstring(L".") + FIRMWARE_EXT_LOWER);
}

bool StartsWithSignature(const std::wstring& path) {
    rt::FilePtr file;
    if (rt::OpenFile(&file, path, L"r") != 0) return false;
    // Zeroed, so a file shorter than the signature never matches.
    char head[10] = {};
    std::fread(head, 1, sizeof head, file.get());
    return std::memcmp(head, FIRMWARE_SIGNATURE, 8) == 0;
}

} // namespace

int FindFirmwareFile(std::wstring* path, std::wstring directory) {
    // Without a directory the pattern would name a root ("/*", "\*"): nothing is searched.
    if (!path || directory.empty()) return 0;
    rt::FindData entry;
    rt::ScopedFind search(rt::FindFirst(directory + rt::kPathSeparator + L"*", &entry));
    if (!search.Valid()) return 0;
    // Every entry counts, the first one too: in a drive's root it is a real file.
    do {
        if (entry.attrib & rt::A_SUBDIR) continue;
        const std::wstring candidate = directory + rt::kPathSeparator + entry.name;
        if (!HasFirmwareExtension(entry.name)) continue;
        if (!StartsWithSignature(candidate)) continue;
        *path = candidate;
        return 1;
    } while (rt::FindNext(search.Get(), &entry) == 0);
    return 0;
}

int CXuDevice::LoadFirmwareFile(const std::wstring& path) {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeBinary)) return 0;

    const uint64_t length = file.GetLength();
    switch (m_flashSizeMode) {
    case FLASH_SIZE_64K:
        if (length != IMAGE_SIZE_64K) {
            AfxMessageBox(L"No 64k size fireware！", MB_OK);
            return 0;
        }
        break;
    case FLASH_SIZE_128K:
        if (length != IMAGE_SIZE_128K) {
            AfxMessageBox(L"No 128k size fireware！", MB_OK);
            return 0;
        }
        break;
    default: // no camera accepted yet
        return 0;
    }
    const auto size = static_cast<int32_t>(length);

    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size]);
    if (!image) return 0;
    std::memset(image.get(), 0xFF, size);
    const UINT delivered = file.Read(image.get(), static_cast<UINT>(size));
    file.Close();
    // A short read would leave erased filler in the image and flash it.
    if (delivered != static_cast<UINT>(size)) return 0;

    if ((image[0] == 0xFF && image[1] == 0xFF) ||
        std::memcmp(image.get(), FIRMWARE_MAGIC, 4) != 0) {
        AfxMessageBox(L"It isn't Morva Rom File!", MB_OK);
        return 0;
    }

    m_pFirmware = std::move(image);
    m_firmwareSize = size;
    m_bFirmwareLoaded = TRUE;
    return 1;
}
