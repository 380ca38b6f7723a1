// Controller registers the updater reaches through the extension unit (16-bit addresses, byte
// values).
#pragma once
#include <cstdint>

// GPIO 0-7: input levels, output data, output enable; output enable of GPIO 8-15.
constexpr uint16_t REG_GPIO_INPUT = 0x1005;
constexpr uint16_t REG_GPIO_DATA = 0x1006;
constexpr uint16_t REG_GPIO_OE = 0x1007;
constexpr uint16_t REG_GPIO_OE_HI = 0x100A;

constexpr uint16_t REG_CHIP_ID = 0x101F;
constexpr uint8_t CHIP_ID_ACCEPTED = 0x16;

constexpr uint16_t REG_VARIANT_PROBE = 0x1185;
constexpr uint16_t REG_RESTART = 0x1073;

// SPI master of the serial flash.
constexpr uint16_t REG_SPI_ENABLE = 0x1080;
constexpr uint16_t REG_SPI_START = 0x1081;
constexpr uint16_t REG_SPI_TX = 0x1082;
constexpr uint16_t REG_SPI_RX = 0x1083;
constexpr uint16_t REG_SPI_STATUS = 0x1084;
constexpr uint16_t REG_SPI_CS = 0x1091;

constexpr uint8_t SPI_START_TX = 1;
constexpr uint8_t SPI_START_RX = 2;
constexpr uint8_t SPI_STATUS_DONE = 0x01;

// Pad setup and auxiliary bits of the write-protection removal.
constexpr uint16_t REG_PAD_05F3 = 0x05F3;
constexpr uint16_t REG_PAD_05F5 = 0x05F5;
constexpr uint16_t REG_PAD_05F8 = 0x05F8;
constexpr uint16_t REG_PAD_05F9 = 0x05F9;
constexpr uint16_t REG_PAD_05FA = 0x05FA;
constexpr uint16_t REG_PAD_05FB = 0x05FB;
constexpr uint16_t REG_AUX_17C1 = 0x17C1;
constexpr uint16_t REG_AUX_17C2 = 0x17C2;
