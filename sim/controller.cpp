#include "sim/controller.h"

namespace sim {
namespace {

constexpr uint16_t kGpioInput = 0x1005;
constexpr uint16_t kGpioData = 0x1006;
constexpr uint16_t kGpioOe = 0x1007;
constexpr uint16_t kGpioOeHigh = 0x100A;
constexpr uint16_t kChipId = 0x101F;
constexpr uint16_t kRestart = 0x1073;
constexpr uint16_t kSpiEnable = 0x1080;
constexpr uint16_t kSpiStart = 0x1081;
constexpr uint16_t kSpiTx = 0x1082;
constexpr uint16_t kSpiRx = 0x1083;
constexpr uint16_t kSpiStatus = 0x1084;
constexpr uint16_t kSpiCs = 0x1091;

// Status reads the firmware's own program waits at most before it goes on.
constexpr int kOwnBusyPolls = 1000;

constexpr uint8_t kStartTx = 1;
constexpr uint8_t kStartRx = 2;

// Registers that simply keep what is written: GPIO, pads, auxiliary bits, the variant probe,
// restart, the firmware's flash-kind registers and the plain SPI registers.
constexpr uint16_t kStoredRegisters[] = {
    kGpioData, kGpioOe, kGpioOeHigh, 0x05F3,     0x05F5,    0x05F8, 0x05F9, 0x05FA,
    0x05FB,    0x17C1,  0x17C2,      0x1185,     kRestart,  0x03C5, 0x031D, 0x0530,
    0x05F0,    0x05E0,  0x0690,      kSpiEnable, kSpiStart, kSpiTx, kSpiRx, kSpiCs};

} // namespace

Controller::Controller() {
    for (uint16_t address : kStoredRegisters) m_stored[address] = 0;
    m_stored[kSpiCs] = 1;
}

uint8_t Controller::GpioLines() const {
    const uint8_t oe = Register(kGpioOe);
    const uint8_t data = Register(kGpioData);
    return static_cast<uint8_t>((oe & data) | (~oe & gpioLevels));
}

bool Controller::WpPinHigh() const {
    if (wp.gpio < 0 || wp.gpio > 7) return wp.tiedHigh;
    const bool line = (GpioLines() >> wp.gpio) & 1;
    return wp.inverted ? !line : line;
}

uint8_t Controller::Register(uint16_t address) const {
    switch (address) {
    case kChipId:
        return chipId;
    case kGpioInput:
        return GpioLines();
    case kSpiStatus:
        return m_done ? 1 : 0;
    default: {
        auto it = m_stored.find(address);
        return it == m_stored.end() ? 0 : it->second;
    }
    }
}

void Controller::SetRegister(uint16_t address, uint8_t value) {
    m_stored[address] = value;
    SyncPins();
}

bool Controller::ReadRegister(uint16_t address, uint8_t* value) {
    if (address == kSpiStatus) {
        *value = ReadSpiStatus();
        return true;
    }
    if (address != kChipId && address != kGpioInput && !m_stored.count(address)) return false;
    *value = Register(address);
    return true;
}

bool Controller::WriteRegister(uint16_t address, uint8_t value) {
    switch (address) {
    case kChipId:
    case kGpioInput:
    case kSpiStatus:
        return true; // read-only: the write has no effect
    case kSpiEnable:
        WriteSpiEnable(value);
        return true;
    case kSpiCs:
        WriteChipSelect(value);
        return true;
    case kSpiStart:
        m_stored[kSpiStart] = value;
        StartTransfer(value);
        return true;
    case kRestart:
        m_stored[kRestart] = value;
        ++m_restarts;
        return true;
    default:
        if (!m_stored.count(address)) return false;
        m_stored[address] = value;
        SyncPins();
        return true;
    }
}

bool Controller::SpiEnabled() const {
    return (Register(kSpiEnable) & 1) != 0;
}

void Controller::WriteSpiEnable(uint8_t value) {
    const bool was = SpiEnabled();
    m_stored[kSpiEnable] = value;
    const bool now = SpiEnabled();
    SyncPins();
    // Releasing the master releases the flash; taking it back selects it if CS is low.
    if (was && !now) flash.Deselect();
    if (!was && now && Register(kSpiCs) == 0) flash.Select();
}

void Controller::WriteChipSelect(uint8_t value) {
    m_stored[kSpiCs] = value;
    if (!SpiEnabled()) return;
    SyncPins();
    // Only a rising chip select ends a command: writing 0 again while selected changes nothing.
    if (value == 0)
        flash.Select();
    else
        flash.Deselect();
}

void Controller::StartTransfer(uint8_t mode) {
    m_done = false;
    m_rxPending = false;
    m_pollsLeft = 0;
    if (!SpiEnabled() || (mode != kStartTx && mode != kStartRx)) return; // never completes
    SyncPins();
    const uint8_t miso = flash.Transfer(mode == kStartTx ? Register(kSpiTx) : 0xFF);
    if (mode == kStartRx) {
        m_rxPending = true;
        m_rxShifted = miso;
    }
    m_pollsLeft = spiDonePolls;
}

uint8_t Controller::ReadSpiStatus() {
    if (!m_done && m_pollsLeft > 0 && --m_pollsLeft == 0) {
        m_done = true;
        // The received byte lands in RX when the transfer completes.
        if (m_rxPending) m_stored[kSpiRx] = m_rxShifted;
        m_rxPending = false;
    }
    return m_done ? 1 : 0;
}

void Controller::OwnCommand(const uint8_t* bytes, size_t count, uint8_t* readBack,
                            size_t readCount) {
    SyncPins();
    // A command of its own: a host command that is running ends first.
    flash.Deselect();
    flash.Select();
    for (size_t i = 0; i < count; ++i) flash.Transfer(bytes[i]);
    for (size_t i = 0; i < readCount; ++i) readBack[i] = flash.Transfer(0xFF);
    flash.Deselect();
    // The host's own selection, if any, goes on with a fresh command.
    if (SpiEnabled() && Register(kSpiCs) == 0) flash.Select();
}

void Controller::ReadFlash8(uint32_t address, uint8_t* out) {
    const uint8_t read[4] = {0x03, static_cast<uint8_t>(address >> 16),
                             static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    OwnCommand(read, sizeof read, out, 8);
}

void Controller::WriteFlash8(uint32_t address, const uint8_t* data) {
    const uint8_t enable[1] = {0x06};
    OwnCommand(enable, 1, nullptr, 0);
    uint8_t program[12] = {0x02, static_cast<uint8_t>(address >> 16),
                           static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    for (int i = 0; i < 8; ++i) program[4 + i] = data[i];
    OwnCommand(program, sizeof program, nullptr, 0);
    // The firmware polls the status until the program is done, so its next command is taken.
    const uint8_t readStatus[1] = {0x05};
    for (int poll = 0; poll < kOwnBusyPolls && flash.IsBusy(); ++poll) {
        uint8_t status = 0;
        OwnCommand(readStatus, 1, &status, 1);
    }
}

void Controller::PutRomRecord(uint16_t address, const char* code, uint8_t subVersion,
                              char typeChar) {
    const uint8_t record[8] = {static_cast<uint8_t>(code[0]),
                               static_cast<uint8_t>(code[1]),
                               static_cast<uint8_t>(code[2]),
                               static_cast<uint8_t>(code[3]),
                               '0',
                               subVersion,
                               static_cast<uint8_t>(typeChar),
                               0};
    for (int i = 0; i < 8; ++i) memory[static_cast<uint16_t>(address + i)] = record[i];
}

} // namespace sim
