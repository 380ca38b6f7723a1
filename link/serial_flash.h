// The serial flash on the controller's SPI master: its commands, the table that turns its
// identification bytes into a flash kind, and the identification bytes last read.
#pragma once
#include "link/xu_device.h"

#include <cstdint>

constexpr uint8_t FLASH_CMD_WRSR = 0x01;
constexpr uint8_t FLASH_CMD_RDSR = 0x05;
constexpr uint8_t FLASH_CMD_WREN = 0x06;
constexpr uint8_t FLASH_CMD_ID_15 = 0x15;
constexpr uint8_t FLASH_CMD_EWSR = 0x50;
constexpr uint8_t FLASH_CMD_CHIP_ERASE_60 = 0x60;
constexpr uint8_t FLASH_CMD_REMS = 0x90;
constexpr uint8_t FLASH_CMD_RDID = 0x9F;
constexpr uint8_t FLASH_CMD_RES = 0xAB;
constexpr uint8_t FLASH_CMD_CHIP_ERASE_C7 = 0xC7;

constexpr uint8_t FLASH_STATUS_BUSY = 0x01;

constexpr int SPI_POLL_LIMIT = 50;
constexpr int FLASH_BUSY_LIMIT = 10000;
constexpr uint8_t JEDEC_CONTINUATION = 0x7F;

// Id modes of ReadFlashId: three id bytes, or two.
constexpr uint8_t FLASH_ID_THREE_BYTES = 2;
constexpr uint8_t FLASH_ID_TWO_BYTES = 1;

constexpr FlashKind FLASH_KIND_UNKNOWN = 0;
constexpr FlashKind FLASH_KIND_SST = 3;
constexpr FlashKind FLASH_KIND_RECHECK_ID = 13;
constexpr FlashKind FLASH_KIND_UNREADABLE = 0xFF;

struct FlashTypeEntry {
    uint8_t manufacturerId;
    uint8_t memoryType; // 0xFF matches any
    uint8_t capacityId; // 0xFF matches any
    FlashKind flashKind;
};

constexpr int FLASH_TYPE_ROWS = 16;
constexpr uint8_t FLASH_ID_ANY = 0xFF;

// Row 0 is the not-found row and is never compared.
inline constexpr FlashTypeEntry g_flashTypeTable[FLASH_TYPE_ROWS] = {
    {0x00, 0x00, 0x00, FLASH_KIND_UNKNOWN},
    {0xC2, 0x20, 0x10, 1},
    {0xC2, 0x22, 0x10, 1},
    {0xC2, 0x20, 0x13, 1},
    {0x1F, 0x65, 0x01, 4},
    {0x9D, 0x20, 0xFF, 8},
    {0x9D, 0x7B, 0xFF, 8},
    {0x9D, 0x10, 0xFF, 8},
    {0xBF, 0x48, 0xFF, FLASH_KIND_SST},
    {0x8C, 0x30, 0x10, 12},
    {0xC8, 0x40, 0x10, FLASH_KIND_RECHECK_ID},
    {0xEF, 0x30, 0x10, 7},
    {0xC8, 0x40, 0x13, FLASH_KIND_RECHECK_ID},
    {0x20, 0x20, 0x11, 2},
    {0xEF, 0x30, 0x11, 7},
    {0xE0, 0x40, 0x11, 15},
};

// The identification bytes last read: manufacturer (after one continuation byte at most),
// memory type or device id, capacity (0xFF after a two-byte read).
extern uint8_t g_flashMfrId;
extern uint8_t g_flashTypeId;
extern uint8_t g_flashCapId;

FlashKind LookupFlashKind();

// Kinds erased with 0xC7 instead of 0x60.
constexpr bool ErasesWithC7(FlashKind kind) {
    return kind == 2 || kind == 7 || kind == 8 || kind == 10;
}
