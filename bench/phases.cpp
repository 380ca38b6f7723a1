#include "bench/phases.h"

#include "link/asic_registers.h"

#include <functional>

namespace bench {
namespace {

constexpr ULONG kRegisterSelector = 1;
constexpr ULONG kFlashSelector = 3;
constexpr ULONG kMemorySelector = 4;
constexpr uint8_t kFlashReadControl = 0x80;
constexpr uint8_t kWriteStatusRegister = 0x01;
constexpr int32_t kSampleStride = 0x400;
constexpr int32_t kBlock = 8;

uint16_t RegisterAddress(const sim::Request& r) {
    return static_cast<uint16_t>(r.sent[0] | r.sent[1] << 8);
}
bool IsRegisterSet(const sim::Request& r) {
    return r.selector == kRegisterSelector && r.IsSet() && r.sent.size() == 4;
}
bool IsRegisterRead(const sim::Request& r, uint16_t address) {
    return IsRegisterSet(r) && r.sent[3] == 0xFF && RegisterAddress(r) == address;
}
bool IsRegisterWrite(const sim::Request& r, uint16_t address, uint8_t value) {
    return IsRegisterSet(r) && r.sent[3] == 0x00 && RegisterAddress(r) == address &&
           r.sent[2] == value;
}
bool IsFlashSet(const sim::Request& r) {
    return r.selector == kFlashSelector && r.IsSet() && r.sent.size() == 11;
}
bool IsFlashWrite(const sim::Request& r) {
    return IsFlashSet(r) && (r.sent[2] & kFlashReadControl) == 0;
}
bool IsFlashRead(const sim::Request& r) {
    return IsFlashSet(r) && (r.sent[2] & kFlashReadControl) != 0;
}

// The least requests of each phase on the traced camera, when every access succeeds at once
// and every wait ends at the first status read the device allows.
struct Least {
    explicit Least(const TracedUpdate& run) : m_run(run) {}

    int Identification() const {
        // The candidate addresses are read in their fixed order up to the one holding the
        // record; the factory model (702R0) has no register probe.
        return (m_run.romRecordAddressIndex + 1) * kMemoryRead;
    }
    int GpioPreset() const {
        return m_run.imageSize == 0x20000 ? 3 * kRegisterRead + 2 * kRegisterWrite
                                          : 2 * kRegisterRead + 2 * kRegisterWrite;
    }
    int WriteProtection() const {
        const int chipIdAndConfig = kRegisterRead + kFlashRead;
        const int pads = 2 * kRegisterRead + 6 * kRegisterWrite;     // the model sets up its pads
        const int pinDrive = 2 * kRegisterRead + 2 * kRegisterWrite; // the pin is driven high
        const int writeStatus = kSelect + 2 * Send() + kDeselect;    // WRSR 0x00
        return chipIdAndConfig + Identify() + pads + pinDrive + kRegisterWrite + Command() +
               WaitIdle(0) + writeStatus + WaitIdle(m_run.statusWriteBusyReads) + kRegisterWrite;
    }
    int Erase() const {
        return Identify() + kRegisterWrite + Command() + Command() +
               WaitIdle(m_run.eraseBusyReads) + kRegisterWrite;
    }
    int Samples() const { return (m_run.imageSize / kSampleStride - 1) * kFlashRead; }
    int Programming() const { return m_run.imageSize / kBlock * kFlashWrite; }
    // The model restarts on one register write.
    int Restart() const { return kRegisterWrite; }

private:
    static constexpr int kRegisterRead = 2; // set with the read marker, then get
    static constexpr int kRegisterWrite = 1;
    static constexpr int kMemoryRead = 2;
    static constexpr int kFlashRead = 2;
    static constexpr int kFlashWrite = 1;
    static constexpr int kSelect = kRegisterWrite;
    static constexpr int kDeselect = kRegisterWrite;

    // One byte over the SPI master: data register, start, status reads until done.
    int Send() const { return 2 * kRegisterWrite + m_run.spiDonePolls * kRegisterRead; }
    int Receive() const { return Send() + kRegisterRead; }
    int Command() const { return kSelect + Send() + kDeselect; }
    // Enable, select, opcode, the id bytes, disable.
    int Identify() const {
        return kRegisterWrite + kSelect + Send() + m_run.flashIdBytes * Receive() + kRegisterWrite;
    }
    // A status read per pass until the flash shows idle, then the deselect. The flash stays
    // selected between passes, so from the second pass on the opcode is clocked out as a status
    // read too: each later pass uses up two of the part's busy reads.
    int WaitIdle(int busyReads) const {
        const int passes = busyReads <= 0 ? 1 : (busyReads + 1) / 2 + 1;
        return passes * (kSelect + Send() + Receive()) + kDeselect;
    }

    const TracedUpdate& m_run;
};

} // namespace

std::vector<PhaseCount> CountPhases(const TracedUpdate& run) {
    const std::vector<sim::Request>& t = run.trace;
    const size_t n = t.size();
    const size_t none = n + 1;
    auto find = [&](size_t from, size_t to, const std::function<bool(size_t)>& match) {
        if (from > to) return none;
        for (size_t i = from; i < to && i < n; ++i)
            if (match(i)) return i;
        return none;
    };

    size_t idEnd = 0;
    while (idEnd < n && t[idEnd].selector == kMemorySelector) ++idEnd;
    const size_t presetEnd =
        find(idEnd, n, [&](size_t i) { return IsRegisterRead(t[i], REG_CHIP_ID); });
    // The status-register write: its opcode is the first byte sent after a select.
    const size_t writeStatus = find(presetEnd, n, [&](size_t i) {
        if (!IsRegisterWrite(t[i], REG_SPI_TX, kWriteStatusRegister)) return false;
        for (size_t k = i; k-- > presetEnd;) {
            if (IsRegisterWrite(t[k], REG_SPI_CS, 0)) return true;
            if (IsRegisterSet(t[k]) && RegisterAddress(t[k]) == REG_SPI_TX) return false;
        }
        return false;
    });
    // The erase begins with the SPI master's next enable.
    const size_t protectionEnd =
        find(writeStatus, n, [&](size_t i) { return IsRegisterWrite(t[i], REG_SPI_ENABLE, 1); });
    const size_t eraseEnd = run.erasePauseAt < 0 ? none : static_cast<size_t>(run.erasePauseAt);
    const size_t blankEnd = find(eraseEnd, n, [&](size_t i) { return IsFlashWrite(t[i]); });
    const size_t programEnd = find(blankEnd, n, [&](size_t i) { return IsFlashRead(t[i]); });
    const size_t verifyEnd = static_cast<size_t>(run.procedureEnd);

    const Least least(run);
    const size_t bounds[] = {0,          idEnd,     presetEnd, protectionEnd, eraseEnd, blankEnd,
                             programEnd, verifyEnd, n};
    const std::pair<const char*, int> phases[] = {
        {"identification", least.Identification()},
        {"GPIO preset", least.GpioPreset()},
        {"write protection", least.WriteProtection()},
        {"erase", least.Erase()},
        {"blank check", least.Samples()},
        {"programming", least.Programming()},
        {"verify", least.Samples()},
        {"restart", least.Restart()},
    };
    std::vector<PhaseCount> counts;
    for (size_t p = 0; p < std::size(phases); ++p) {
        PhaseCount c;
        c.name = phases[p].first;
        c.least = phases[p].second;
        const size_t from = bounds[p];
        const size_t to = bounds[p + 1];
        if (from <= to && to <= n) c.requests = static_cast<int>(to - from);
        counts.push_back(c);
    }
    return counts;
}

} // namespace bench
