// The simulated camera controller behind the extension unit: register file, controller memory
// and the serial flash reached by the eight-byte flash transfers.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

class Controller {
public:
    Controller();

    uint8_t ReadRegister(uint16_t address);
    void WriteRegister(uint16_t address, uint8_t value);

    // Controller memory, 64 KiB.
    uint8_t ReadMemory(uint16_t address) const { return memory[address]; }
    std::array<uint8_t, 0x10000> memory{};

    // One eight-byte flash transfer of the extension unit at a 17-bit address.
    void ReadFlash8(uint32_t address, uint8_t* out);
    void WriteFlash8(uint32_t address, const uint8_t* data);

    // Plain register values, as last written or preset.
    std::map<uint16_t, uint8_t> registers;
    // The serial flash content.
    std::vector<uint8_t> flash;
};

} // namespace sim
