#include "sim/controller.h"

namespace sim {

Controller::Controller() : flash(0x20000, 0xFF) {}

uint8_t Controller::ReadRegister(uint16_t address) {
    auto it = registers.find(address);
    return it == registers.end() ? 0 : it->second;
}

void Controller::WriteRegister(uint16_t address, uint8_t value) { registers[address] = value; }

void Controller::ReadFlash8(uint32_t address, uint8_t* out) {
    for (uint32_t i = 0; i < 8; ++i) out[i] = flash[(address + i) % flash.size()];
}

void Controller::WriteFlash8(uint32_t address, const uint8_t* data) {
    for (uint32_t i = 0; i < 8; ++i) flash[(address + i) % flash.size()] &= data[i];
}

} // namespace sim
