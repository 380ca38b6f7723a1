/*
 * Splits the request trace of a clean update into phases by finding where each phase starts,
 * through byte patterns of register requests (selector 1) and flash transfers (selector 3). Each
 * start is searched for from the one before it. The starts must rise strictly and lie inside the
 * trace, or the result is empty. A request's phase is then the number of starts it has reached.
 */
#include "phases.h"

#include "link/asic_registers.h"

#include <algorithm>

namespace reliability {
namespace {

constexpr uint8_t kRdid = 0x9F;
constexpr uint8_t kChipErase60 = 0x60;
constexpr uint8_t kChipEraseC7 = 0xC7;

bool IsRegisterWrite(const sim::Request& r, uint16_t address) {
    // A register write is four bytes, with the address in bytes 0–1 (low byte first), the value in
    // byte 2 and a zero byte 3.
    return r.selector == 1 && r.IsSet() && r.sent.size() == 4 && r.sent[3] == 0x00 &&
           (r.sent[0] | r.sent[1] << 8) == address;
}
bool IsRegisterWrite(const sim::Request& r, uint16_t address, uint8_t value) {
    return IsRegisterWrite(r, address) && r.sent[2] == value;
}
bool AddressesRegister(const sim::Request& r, uint16_t address) {
    // Unlike IsRegisterWrite, byte 3 is not checked, so any four-byte set that names the address
    // matches.
    return r.selector == 1 && r.IsSet() && r.sent.size() == 4 &&
           (r.sent[0] | r.sent[1] << 8) == address;
}
bool IsFlashRead(const sim::Request& r) {
    // Bit 0x80 of byte 2 tells a flash read from a flash write.
    return r.selector == 3 && r.IsSet() && r.sent.size() == 11 && (r.sent[2] & 0x80);
}
bool IsFlashWrite(const sim::Request& r) {
    return r.selector == 3 && r.IsSet() && r.sent.size() == 11 && !(r.sent[2] & 0x80);
}

} // namespace

const char* PhaseName(Phase phase) {
    static const char* const names[kPhaseCount] = {
        "start-up",    "identification", "gpio preset", "write protection", "erase",
        "blank check", "programming",    "verify",      "restart"};
    return names[static_cast<int>(phase)];
}

std::vector<Phase> ClassifyPhases(const std::vector<sim::Request>& trace,
                                  const std::vector<bool>& onWorker) {
    const int n = static_cast<int>(trace.size());
    if (static_cast<int>(onWorker.size()) != n) return {};
    auto find = [&](int from, auto pred) {
        for (int i = std::max(from, 0); i < n; ++i)
            if (pred(trace[i])) return i;
        return -1;
    };
    // With no worker request this is n, which the bounds check then rejects.
    const int worker =
        static_cast<int>(std::find(onWorker.begin(), onWorker.end(), true) - onWorker.begin());
    const int preset =
        find(worker, [](const sim::Request& r) { return AddressesRegister(r, REG_GPIO_DATA); });
    const int protection =
        find(preset, [](const sim::Request& r) { return AddressesRegister(r, REG_CHIP_ID); });
    // The erase starts with its own flash identification: the RDID nearest before the erase
    // opcode, opened by enabling the SPI master.
    const int opcode = find(protection, [](const sim::Request& r) {
        return IsRegisterWrite(r, REG_SPI_TX, kChipErase60) ||
               IsRegisterWrite(r, REG_SPI_TX, kChipEraseC7);
    });
    // Walks back from the erase opcode to the RDID write, then to the SPI enable, never past the
    // write-protection start. A missing opcode leaves -1, which the bounds check rejects.
    int erase = opcode;
    while (erase > protection && !IsRegisterWrite(trace[erase], REG_SPI_TX, kRdid)) --erase;
    while (erase > protection && !IsRegisterWrite(trace[erase], REG_SPI_ENABLE, 1)) --erase;
    const int blank = find(opcode, IsFlashRead);
    const int program = find(blank, IsFlashWrite);
    int verify = program;
    // The verify phase starts just after the last flash write.
    for (int i = program; i >= 0 && i < n; ++i)
        if (IsFlashWrite(trace[i])) verify = i + 1;
    int restart = verify;
    while (restart >= 0 && restart < n && trace[restart].selector == 3) ++restart;

    const int bounds[] = {worker, preset, protection, erase, blank, program, verify, restart};
    for (int i = 0; i < 8; ++i)
        if (bounds[i] <= 0 || bounds[i] >= n || (i > 0 && bounds[i] <= bounds[i - 1])) return {};

    std::vector<Phase> phases(static_cast<size_t>(n), Phase::Startup);
    for (int i = 0; i < n; ++i) {
        int phase = 0;
        while (phase < 8 && i >= bounds[phase]) ++phase;
        phases[static_cast<size_t>(i)] = static_cast<Phase>(phase);
    }
    return phases;
}

std::vector<std::vector<int>> IndicesByPhase(const std::vector<Phase>& phases) {
    // There is always one list per phase, empty for a phase with no request.
    std::vector<std::vector<int>> byPhase(kPhaseCount);
    for (size_t i = 0; i < phases.size(); ++i)
        byPhase[static_cast<size_t>(phases[i])].push_back(static_cast<int>(i));
    return byPhase;
}

} // namespace reliability
