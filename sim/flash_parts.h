// The serial NOR flash parts the simulated camera can carry: what each answers to the four
// identification commands, its size, the chip-erase opcodes it accepts and how its status
// register is unlocked. Larger parts are modelled by the 128 KiB the controller can address.
#pragma once
#include <array>
#include <cstdint>

namespace sim {

// The bytes a part shifts out after an identification command and its address or dummy bytes;
// count 0: the part does not know the command.
struct IdAnswer {
    std::array<uint8_t, 4> bytes{};
    uint8_t count = 0;
};

struct FlashPart {
    const char* name = "";
    IdAnswer rdid; // 0x9F, continuation bytes included
    IdAnswer id15; // 0x15
    IdAnswer rems; // 0x90, after three address bytes
    IdAnswer res;  // 0xAB, after three dummy bytes
    uint32_t size = 0x10000;
    bool erase60 = true;
    bool eraseC7 = true;
    bool sst = false;             // a status write is armed by 0x50 (EWSR), not by write enable
    uint8_t protectBits = 0x0C;   // block-protect bits of the status register
    int statusWriteBusyReads = 1; // status reads that show busy after a status write
};

constexpr IdAnswer Id(uint8_t a) {
    return {{a, 0, 0, 0}, 1};
}
constexpr IdAnswer Id(uint8_t a, uint8_t b) {
    return {{a, b, 0, 0}, 2};
}
constexpr IdAnswer Id(uint8_t a, uint8_t b, uint8_t c) {
    return {{a, b, c, 0}, 3};
}
constexpr IdAnswer Id(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return {{a, b, c, d}, 4};
}

constexpr uint32_t k64K = 0x10000;
constexpr uint32_t k128K = 0x20000;

namespace parts {

// Named by their JEDEC identification.
inline constexpr FlashPart kC22010{"C2 20 10",     Id(0xC2, 0x20, 0x10), {},
                                   Id(0xC2, 0x05), Id(0x05, 0x05),       k64K};
inline constexpr FlashPart kC22210{"C2 22 10",     Id(0xC2, 0x22, 0x10), {},
                                   Id(0xC2, 0x06), Id(0x06, 0x06),       k64K};
inline constexpr FlashPart kC22013{
    "C2 20 13", Id(0xC2, 0x20, 0x13), {}, Id(0xC2, 0x12), Id(0x12, 0x12), k128K, true, true, false,
    0x1C};
inline constexpr FlashPart kAtmel1F6501{"1F 65 01",     Id(0x1F, 0x65, 0x01), {},
                                        Id(0x1F, 0x65), Id(0x65, 0x65),       k64K};
// The PMC parts carry a continuation byte before their manufacturer id.
inline constexpr FlashPart kPmc9D2010{
    "7F 9D 20 10", Id(0x7F, 0x9D, 0x20, 0x10), {}, Id(0x9D, 0x05), Id(0x05, 0x05), k64K};
inline constexpr FlashPart kPmc9D7B{"7F 9D 7B 00",  Id(0x7F, 0x9D, 0x7B, 0x00),
                                    Id(0x9D, 0x7B), Id(0x9D, 0x7B),
                                    Id(0x7B, 0x7B), k64K};
inline constexpr FlashPart kPmc9D10{"7F 9D 10 00",  Id(0x7F, 0x9D, 0x10, 0x00),
                                    Id(0x9D, 0x10), Id(0x9D, 0x10),
                                    Id(0x10, 0x10), k128K};
// SST: status register unlocked by EWSR, written at once.
inline constexpr FlashPart kSstBF48{"BF 48 00",
                                    Id(0xBF, 0x48, 0x00),
                                    {},
                                    Id(0xBF, 0x48),
                                    Id(0x48, 0x48),
                                    k64K,
                                    true,
                                    true,
                                    true,
                                    0x0C,
                                    0};
inline constexpr FlashPart kEsmt8C3010{"8C 30 10",     Id(0x8C, 0x30, 0x10), {},
                                       Id(0x8C, 0x05), Id(0x05, 0x05),       k64K};
// GigaDevice parts know neither 0x15 nor a PMC or SST id.
inline constexpr FlashPart kGdC84010{
    "C8 40 10", Id(0xC8, 0x40, 0x10), {}, Id(0xC8, 0x05), Id(0x05, 0x05), k64K, true, true, false,
    0x1C};
inline constexpr FlashPart kGdC84013{
    "C8 40 13", Id(0xC8, 0x40, 0x13), {}, Id(0xC8, 0x12), Id(0x12, 0x12), k128K, true, true, false,
    0x1C};
inline constexpr FlashPart kWinbondEF3010{"EF 30 10",     Id(0xEF, 0x30, 0x10), {},
                                          Id(0xEF, 0x05), Id(0x05, 0x05),       k64K};
inline constexpr FlashPart kWinbondEF3011{
    "EF 30 11", Id(0xEF, 0x30, 0x11), {}, Id(0xEF, 0x10), Id(0x10, 0x10), k128K, true, true, false,
    0x1C};
// Knows only the 0xC7 bulk erase.
inline constexpr FlashPart kSt202011{
    "20 20 11", Id(0x20, 0x20, 0x11), {}, {}, Id(0x10, 0x10), k128K, false, true};
inline constexpr FlashPart kE04011{
    "E0 40 11", Id(0xE0, 0x40, 0x11), {}, Id(0xE0, 0x10), Id(0x10, 0x10), k128K, true, true, false,
    0x1C};
// Ids that no row of the updater's flash table names.
inline constexpr FlashPart kUnknown1C3110{"1C 31 10",     Id(0x1C, 0x31, 0x10), {},
                                          Id(0x1C, 0x05), Id(0x05, 0x05),       k64K};
// Answers no identification command at all.
inline constexpr FlashPart kSilent{"silent", {}, {}, {}, {}, k64K};

inline constexpr std::array kAll = {
    kC22010,        kC22210,   kC22013,     kAtmel1F6501,   kPmc9D2010, kPmc9D7B,
    kPmc9D10,       kSstBF48,  kEsmt8C3010, kGdC84010,      kGdC84013,  kWinbondEF3010,
    kWinbondEF3011, kSt202011, kE04011,     kUnknown1C3110, kSilent};

} // namespace parts
} // namespace sim
