// Serial-flash control through the controller's SPI master, one register access at a time:
// byte transfers, identification, chip erase and the busy wait.
#include "link/serial_flash.h"

#include "link/asic_registers.h"
#include "link/chip_table.h"
#include "platform/rt/clock.h"

// ReadFlashId overwrites these three bytes, and LookupFlashKind compares them with the table, so
// each lookup judges only the most recent identification read.
uint8_t g_flashMfrId = 0;
uint8_t g_flashTypeId = 0;
uint8_t g_flashCapId = 0;

// Rows are scanned from 1 in order, and the first row wins whose manufacturer matches and whose
// type and capacity are equal or 0xFF. With no match, row 0's kind comes back. Example: C8 40 13
// misses row 10 on capacity 0x10 and hits row 12, which asks for a recheck.
FlashKind LookupFlashKind() {
    for (int row = 1; row < FLASH_TYPE_ROWS; ++row) {
        const FlashTypeEntry& e = g_flashTypeTable[row];
        if (e.manufacturerId != g_flashMfrId) continue;
        if (e.memoryType != FLASH_ID_ANY && e.memoryType != g_flashTypeId) continue;
        if (e.capacityId != FLASH_ID_ANY && e.capacityId != g_flashCapId) continue;
        return e.flashKind;
    }
    return g_flashTypeTable[0].flashKind;
}

// The select register is written with 0 to select the flash. The result is 1 only when the write
// returned 0.
int CXuDevice::SpiSelect() {
    return WriteAsicRegister(REG_SPI_CS, 0) == 0 ? 1 : 0;
}

int CXuDevice::SpiDeselect() {
    return WriteAsicRegister(REG_SPI_CS, 1) == 0 ? 1 : 0;
}

// The byte is loaded, the transmit is started, then the completion is awaited. Untested, all three
// steps run and ok is the AND of their results.
int CXuDevice::SpiSend(uint8_t byte, SpiSteps steps) {
    const bool tested = steps == SpiSteps::Tested;
    int ok = WriteAsicRegister(REG_SPI_TX, byte) == 0;
    if (tested && !ok) return 0;
    ok &= WriteAsicRegister(REG_SPI_START, SPI_START_TX) == 0;
    if (tested && !ok) return 0;
    ok &= WaitSpiTransfer();
    return ok;
}

// The receive register is cleared and a receive is started. Once the transfer is done, the byte is
// read back from that same register.
int CXuDevice::SpiReceive(uint8_t* byte, SpiSteps steps) {
    const bool tested = steps == SpiSteps::Tested;
    int ok = WriteAsicRegister(REG_SPI_RX, 0) == 0;
    if (tested && !ok) return 0;
    ok &= WriteAsicRegister(REG_SPI_START, SPI_START_RX) == 0;
    if (tested && !ok) return 0;
    ok &= WaitSpiTransfer();
    if (tested && !ok) return 0;
    // The byte is written only when the read succeeds.
    ok &= ReadAsicRegister(REG_SPI_RX, byte) == 0;
    return ok;
}

// The status register is polled up to 50 times, with Sleep(1) between polls. A failed status read
// counts as not done rather than as an error, and 0 comes back once the polls run out.
int CXuDevice::WaitSpiTransfer() {
    for (int poll = 0; poll < SPI_POLL_LIMIT; ++poll) {
        uint8_t status = 0;
        if (ReadAsicRegister(REG_SPI_STATUS, &status) == 0 && (status & SPI_STATUS_DONE)) return 1;
        Sleep(1);
    }
    return 0;
}

// Every step is untested and the result is always 1, so callers judge the read only through
// LookupFlashKind.
int CXuDevice::ReadFlashId(uint8_t opcode, uint8_t dummyCount, uint8_t idMode) {
    constexpr SpiSteps untested = SpiSteps::Untested;
    WriteAsicRegister(REG_SPI_ENABLE, 1);
    SpiSelect();
    SpiSend(opcode, untested);
    for (int i = 0; i < dummyCount; ++i) SpiSend(0x00, untested);
    SpiReceive(&g_flashMfrId, untested);
    if (g_flashMfrId == JEDEC_CONTINUATION) SpiReceive(&g_flashMfrId, untested);
    SpiReceive(&g_flashTypeId, untested);
    // After a two-byte read the capacity is 0xFF. It then passes only rows whose capacity is the
    // wildcard, for example the 0x9D and 0xBF rows.
    if (idMode == FLASH_ID_THREE_BYTES)
        SpiReceive(&g_flashCapId, untested);
    else
        g_flashCapId = 0xFF;
    // The chip select stays low: every sequence after this one starts with a select.
    WriteAsicRegister(REG_SPI_ENABLE, 0);
    return 1;
}

// The rereads have no three-byte mode, so they cannot land on the recheck rows again. The loop
// stops at the first opcode that gives a known kind.
FlashKind CXuDevice::IdentifyFlash() {
    ReadFlashId(FLASH_CMD_RDID, 0, FLASH_ID_THREE_BYTES);
    FlashKind kind = LookupFlashKind();
    if (kind == FLASH_KIND_RECHECK_ID) {
        struct Reread {
            uint8_t opcode;
            uint8_t dummies;
        };
        for (Reread r :
             {Reread{FLASH_CMD_ID_15, 0}, Reread{FLASH_CMD_REMS, 3}, Reread{FLASH_CMD_RES, 3}}) {
            ReadFlashId(r.opcode, r.dummies, FLASH_ID_TWO_BYTES);
            kind = LookupFlashKind();
            if (kind != FLASH_KIND_UNKNOWN) break;
        }
    }
    if (kind == FLASH_KIND_UNKNOWN) {
        // The controller's firmware knows its flash when the table does not.
        uint8_t value = 0;
        // The register's own value becomes the kind, so a register holding 0 still leaves the kind
        // unknown. A failed read gives 0xFF.
        kind = ReadAsicRegister(CurrentChipRow().flashKindRegister, &value) == 0
                   ? value
                   : FLASH_KIND_UNREADABLE;
    }
    return kind;
}

// For the SST kind, the status register is first written with 0 after EWSR. WREN, the chip erase
// and the busy wait follow. No step is checked, and 1 comes back even when the wait gives up.
int CXuDevice::EraseFlash() {
    constexpr SpiSteps untested = SpiSteps::Untested;
    const FlashKind kind = IdentifyFlash();
    WriteAsicRegister(REG_SPI_ENABLE, 1);
    if (kind == FLASH_KIND_SST) {
        SpiSelect();
        SpiSend(FLASH_CMD_EWSR, untested);
        SpiDeselect();
        SpiSelect();
        SpiSend(FLASH_CMD_WRSR, untested);
        SpiSend(0x00, untested);
        SpiDeselect();
    }
    SpiSelect();
    SpiSend(FLASH_CMD_WREN, untested);
    SpiDeselect();
    SpiSelect();
    // Example: kind 7 (the 0xEF rows) sends 0xC7, and the SST kind 3 sends 0x60.
    SpiSend(ErasesWithC7(kind) ? FLASH_CMD_CHIP_ERASE_C7 : FLASH_CMD_CHIP_ERASE_60, untested);
    SpiDeselect();
    WaitFlashIdle();
    WriteAsicRegister(REG_SPI_ENABLE, 0);
    return 1;
}

// Any failed select, send or receive ends the wait with 0. An idle flash returns the deselect's
// result, and a flash still busy after 10000 passes gives 0.
int CXuDevice::WaitFlashIdle() {
    constexpr SpiSteps tested = SpiSteps::Tested;
    for (int pass = 0; pass < FLASH_BUSY_LIMIT; ++pass) {
        // Each pass selects anew without a deselect in between; the flash keeps answering.
        if (!SpiSelect()) return 0;
        if (!SpiSend(FLASH_CMD_RDSR, tested)) return 0;
        uint8_t status = 0;
        if (!SpiReceive(&status, tested)) return 0;
        if (!(status & FLASH_STATUS_BUSY)) return SpiDeselect();
        Sleep(1);
    }
    return 0;
}
