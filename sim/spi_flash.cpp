/*
 * Models an SPI NOR flash at the byte level. Transfer collects the bytes shifted in while the part
 * is selected, and it answers status, ID and read commands at once. Deselect passes the collected
 * command to Execute, which applies enable, status-write, erase and program commands and starts a
 * busy period counted in status reads. ReadStatus counts that period down and drops the
 * write-enable latch when it ends. IsProtected turns the part's block-protect bits into a
 * protected upper part of the array, and Fit resets all of this state for a new part.
 */
#include "sim/spi_flash.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint8_t kWrsr = 0x01;
constexpr uint8_t kProgram = 0x02;
constexpr uint8_t kRead = 0x03;
constexpr uint8_t kWrdi = 0x04;
constexpr uint8_t kRdsr = 0x05;
constexpr uint8_t kWren = 0x06;
constexpr uint8_t kId15 = 0x15;
constexpr uint8_t kEwsr = 0x50;
constexpr uint8_t kErase60 = 0x60;
constexpr uint8_t kRems = 0x90;
constexpr uint8_t kRdid = 0x9F;
constexpr uint8_t kRes = 0xAB;
constexpr uint8_t kEraseC7 = 0xC7;

// Page programs wrap their address inside this many bytes.
constexpr size_t kPage = 256;
// Opcode, three address bytes and one page of data: longer commands keep only this much.
constexpr size_t kLongestCommand = 4 + kPage;

// Reads bytes 1 to 3 big-endian, so callers need at least four bytes; Read calls it only from
// index 4 and Program needs length 5. Bytes 00 12 34 give 0x001234.
uint32_t Address24(const std::vector<uint8_t>& command) {
    return static_cast<uint32_t>(command[1] << 16 | command[2] << 8 | command[3]);
}

// Counts the shifts down to the lowest set bit, giving 0 for an empty mask; 0x1C gives 2.
int LowestBit(uint8_t mask) {
    int n = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

} // namespace

SpiFlash::SpiFlash(const FlashPart& part) {
    Fit(part);
}

// `statusWriteBusyReads` comes from the part, but the erase and program busy counts keep whatever
// was set before.
void SpiFlash::Fit(const FlashPart& part) {
    m_part = part;
    memory.assign(part.size, 0xFF);
    protection = 0;
    statusWriteBusyReads = part.statusWriteBusyReads;
    m_selected = false;
    m_ignored = false;
    m_command.clear();
    m_wel = false;
    m_ewsrArmed = false;
    m_busyReads = 0;
    m_executed.clear();
}

uint8_t SpiFlash::Status() const {
    return static_cast<uint8_t>(protection | (m_wel ? kStatusWel : 0) |
                                (IsBusy() ? kStatusBusy : 0));
}

void SpiFlash::ProtectAsFromFactory() {
    protection = m_part.protectBits | kStatusSrwd;
}

// The protect field is taken as a number. For example, with mask 0x1C, shift is 2 and top is 7.
// Level 7 guards everything, level 6 guards the upper half (size >> 1), level 5 the upper quarter,
// and level 0 guards nothing. The address is reduced modulo the array size first.
bool SpiFlash::IsProtected(uint32_t address) const {
    const uint8_t mask = m_part.protectBits;
    const int shift = LowestBit(mask);
    const int level = (protection & mask) >> shift;
    const int top = mask >> shift;
    if (level == 0) return false;
    if (level == top) return true;
    // Lower levels guard an upper part of the array, halving with each level below the top.
    const uint32_t guarded = static_cast<uint32_t>(memory.size()) >> (top - level);
    return address % memory.size() >= memory.size() - guarded;
}

// Each new command starts unflagged, whether or not the previous one was ignored.
void SpiFlash::Select() {
    if (m_selected) return;
    m_selected = true;
    m_ignored = false;
    m_command.clear();
}

void SpiFlash::Deselect() {
    if (!m_selected) return;
    m_selected = false;
    // A command that began while the part was busy is dropped without running.
    if (!m_ignored && !m_command.empty()) Execute();
    m_command.clear();
}

// `index` counts the bytes before this one, so the opcode is index 0. Bytes past kLongestCommand
// are not stored, so `index` stays at that value from then on.
uint8_t SpiFlash::Transfer(uint8_t mosi) {
    if (!m_selected) return 0xFF;
    const size_t index = m_command.size();
    if (index < kLongestCommand) m_command.push_back(mosi);
    if (index == 0) {
        // The busy check is made only on the opcode byte, and only RDSR gets through.
        if (IsBusy() && mosi != kRdsr) m_ignored = true;
        // EWSR unlocks only the status write that follows it directly.
        if (mosi != kWrsr && mosi != kEwsr) m_ewsrArmed = false;
        return 0xFF;
    }
    if (m_ignored) return 0xFF;
    switch (m_command[0]) {
    case kRdsr:
        // Keeps shifting out the current status while selected.
        return ReadStatus();
    case kRdid:
        return Answer(m_part.rdid, index - 1);
    case kId15:
        return Answer(m_part.id15, index - 1);
    case kRems:
        // REMS and RES first take three address or dummy bytes, so their answer starts at index 4.
        return index < 4 ? 0xFF : Answer(m_part.rems, index - 4);
    case kRes:
        return index < 4 ? 0xFF : Answer(m_part.res, index - 4);
    case kRead:
        if (index < 4) return 0xFF;
        return memory[(Address24(m_command) + (index - 4)) % memory.size()];
    default:
        return 0xFF; // unknown commands leave the line high
    }
}

uint8_t SpiFlash::Answer(const IdAnswer& answer, size_t index) const {
    return index < answer.count ? answer.bytes[index] : 0xFF;
}

// The status is taken before the countdown, so the last busy read still shows busy and WEL. With
// one busy read left, this read shows both bits and the next shows neither.
uint8_t SpiFlash::ReadStatus() {
    const uint8_t status = Status();
    if (m_busyReads > 0 && --m_busyReads == 0) m_wel = false;
    return status;
}

// A busy count of zero or less ends the operation at once and clears the latch at once.
void SpiFlash::StartBusy(int reads) {
    m_busyReads = std::max(reads, 0);
    if (m_busyReads == 0) m_wel = false;
}

// Cases that return early are not added to `m_executed`; only a command that takes effect reaches
// the end.
void SpiFlash::Execute() {
    const uint8_t opcode = m_command[0];
    const size_t length = m_command.size();
    switch (opcode) {
    case kWren:
        m_wel = true;
        break;
    case kWrdi:
        m_wel = false;
        break;
    case kEwsr:
        if (!m_part.sst) return;
        m_ewsrArmed = true;
        break;
    case kWrsr: {
        if (length < 2) return;
        // SST parts unlock the status write through the preceding EWSR, and other parts through
        // the write-enable latch. The EWSR arming is spent either way.
        const bool unlocked = m_part.sst ? m_ewsrArmed : m_wel;
        m_ewsrArmed = false;
        if (!unlocked) return;
        if ((protection & kStatusSrwd) && !wpPinHigh) {
            m_wel = false; // hardware-protected: the write is dropped
            return;
        }
        // Only the protect bits and SRWD of the written byte are kept; WEL and busy come from the
        // latch and the countdown instead.
        protection = m_command[1] & (m_part.protectBits | kStatusSrwd);
        StartBusy(statusWriteBusyReads);
        break;
    }
    case kErase60:
    case kEraseC7: {
        const bool known = opcode == kErase60 ? m_part.erase60 : m_part.eraseC7;
        // A chip erase must be the opcode alone. Any set protect bit blocks the whole erase and
        // clears the latch.
        if (!known || !m_wel || length != 1) return;
        if (protection & m_part.protectBits) {
            m_wel = false;
            return;
        }
        std::fill(memory.begin(), memory.end(), 0xFF);
        StartBusy(eraseBusyReads);
        break;
    }
    case kProgram: {
        // At least one data byte is needed, and protection is checked only at the start address.
        if (length < 5 || !m_wel) return;
        const uint32_t start = Address24(m_command) % memory.size();
        if (IsProtected(start)) {
            m_wel = false;
            return;
        }
        // Bits only go from 1 to 0; the address wraps inside its page.
        const uint32_t page = start - start % kPage;
        for (size_t i = 4; i < length; ++i) {
            // A start of 0x1F0 with 32 data bytes writes 0x1F0 to 0x1FF and then wraps to 0x100 to
            // 0x10F.
            const uint32_t at = page + (start % kPage + static_cast<uint32_t>(i - 4)) % kPage;
            // The AND can only clear bits, so programming over data that is not erased gives old &
            // new.
            memory[at] &= m_command[i];
        }
        StartBusy(programBusyReads);
        break;
    }
    default:
        return;
    }
    m_executed.push_back(opcode);
}

} // namespace sim
