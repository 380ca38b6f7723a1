// The simulated camera controller behind the extension unit: its register map (chip id, GPIO,
// pad and auxiliary registers, variant probe, restart, the firmware's flash-kind registers and
// the SPI master), its memory with the ROM version record, and the serial flash on its SPI
// master. Registers it does not have do not answer, so a stray access shows in a test.
#pragma once
#include "sim/spi_flash.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace sim {

// How the flash's write-protect pin is wired: to one of GPIO 0-7, directly or through an
// inverter, or (gpio < 0) tied to a fixed level.
struct WpWiring {
    int gpio = -1;
    bool inverted = false;
    bool tiedHigh = true;
};

class Controller {
public:
    Controller();

    // Extension-unit side; false when the controller has no such register.
    bool ReadRegister(uint16_t address, uint8_t* value);
    bool WriteRegister(uint16_t address, uint8_t value);
    uint8_t ReadMemory(uint16_t address) const { return memory[address]; }
    // The controller's own eight-byte flash transfers at a 17-bit address: a read, or a write
    // enable and a program. A busy or protected flash ignores them as it would any command.
    void ReadFlash8(uint32_t address, uint8_t* out);
    void WriteFlash8(uint32_t address, const uint8_t* data);

    // Set-up and inspection.
    uint8_t chipId = 0x16;
    // Levels on the GPIO 0-7 lines where no output drives them (pulls, other drivers).
    uint8_t gpioLevels = 0x00;
    WpWiring wp;
    // A started SPI byte shows done on this read of the status register; 0 or less: never.
    int spiDonePolls = 1;
    std::array<uint8_t, 0x10000> memory{};
    SpiFlash flash;

    // A register's value as the host would read it, without side effects.
    uint8_t Register(uint16_t address) const;
    // Presets a stored register (GPIO, pad, auxiliary, variant probe, restart, flash kind).
    void SetRegister(uint16_t address, uint8_t value);
    // The levels on GPIO 0-7 and on the flash's write-protect pin.
    uint8_t GpioLines() const;
    bool WpPinHigh() const;
    // Writes of the restart register so far.
    int RestartCount() const { return m_restarts; }
    // An 8-byte ROM version record: the first four characters of code, '0', sub-version, type.
    void PutRomRecord(uint16_t address, const char* code, uint8_t subVersion, char typeChar);

private:
    bool SpiEnabled() const;
    void SyncPins() { flash.wpPinHigh = WpPinHigh(); }
    void WriteSpiEnable(uint8_t value);
    void WriteChipSelect(uint8_t value);
    void StartTransfer(uint8_t mode);
    uint8_t ReadSpiStatus();
    void OwnCommand(const uint8_t* bytes, size_t count, uint8_t* readBack, size_t readCount);

    std::map<uint16_t, uint8_t> m_stored;
    int m_pollsLeft = 0;
    bool m_done = false;
    bool m_rxPending = false;
    uint8_t m_rxShifted = 0;
    int m_restarts = 0;
};

} // namespace sim
