// A simulated SPI NOR flash on the controller's SPI master. It behaves like a real part: the
// bytes between a select and the next deselect are one command, which takes effect at the
// deselect; erase, program and status writes need the write-enable latch and are silently
// ignored without it or on protected memory; a status-register-protect bit with the
// write-protect pin low makes the status register read-only; each of them leaves the part busy
// for some status reads, and while busy everything but a status read is ignored.
#pragma once
#include "sim/flash_parts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

constexpr uint8_t kStatusBusy = 0x01;
constexpr uint8_t kStatusWel = 0x02;
constexpr uint8_t kStatusSrwd = 0x80;

class SpiFlash {
public:
    explicit SpiFlash(const FlashPart& part = parts::kWinbondEF3011);

    // Fits another part: erased, unprotected, idle.
    void Fit(const FlashPart& part);
    const FlashPart& Part() const { return m_part; }

    // Bus side. Select while selected changes nothing: without a rising chip select the
    // running command goes on.
    void Select();
    void Deselect();
    bool IsSelected() const { return m_selected; }
    // One full-duplex byte: what the part shifts out while mosi is shifted in.
    uint8_t Transfer(uint8_t mosi);
    // Level on the write-protect pin, kept up to date by the controller.
    bool wpPinHigh = true;

    // State, for set-up and inspection.
    std::vector<uint8_t> memory;  // the array, part size
    uint8_t protection = 0;       // the non-volatile status bits: block protect and SRWD
    int eraseBusyReads = 3;       // status reads that show busy after a chip erase
    int statusWriteBusyReads = 1; // and after a status write
    int programBusyReads = 1;     // and after a page program
    uint8_t Status() const;       // as a status read would show it, without counting one
    bool IsBusy() const { return m_busyReads > 0; }
    bool WriteEnabled() const { return m_wel; }
    // Block-protect bits all set and the status register locked, as parts leave the factory.
    void ProtectAsFromFactory();
    // Fault: busy for this many more status reads, as if an operation hung.
    void StayBusyFor(int statusReads) { m_busyReads = statusReads; }
    bool IsProtected(uint32_t address) const;
    // Opcodes that took effect at deselect, in order (ignored ones are not listed).
    const std::vector<uint8_t>& Executed() const { return m_executed; }

private:
    void Execute();
    uint8_t ReadStatus();
    uint8_t Answer(const IdAnswer& answer, size_t index) const;
    void StartBusy(int reads);

    FlashPart m_part;
    bool m_selected = false;
    bool m_ignored = false; // the running command came while busy
    std::vector<uint8_t> m_command;
    bool m_wel = false;
    bool m_ewsrArmed = false;
    int m_busyReads = 0;
    std::vector<uint8_t> m_executed;
};

} // namespace sim
