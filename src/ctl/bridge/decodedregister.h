#pragma once

#include "plx9052registers.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One field of a bridge register: its name, its bits shifted down, and what
// they mean in words.
struct RegisterField
{
    std::string name; // "width"
    uint32_t value = 0;
    std::string meaning; // "16-bit local bus"
};

// A local register of the bridge with each of its fields.
struct DecodedRegister
{
    std::string name; // "LAS1BRD"
    uint32_t offset = 0;
    uint32_t value = 0;
    std::vector<RegisterField> fields;
};

// The fields' meanings, joined: "enabled, local base 00000000".
std::string meaningLine(const DecodedRegister &decoded);

// The bridge's local registers as read at one time, or as an EEPROM image
// loads them.
struct BridgeRegisters
{
    std::array<uint32_t, plx9052::kLocalRegisters.size()> values {};

    uint32_t at(uint32_t offset) const { return values[offset / 4]; }
    void set(uint32_t offset, uint32_t value) { values[offset / 4] = value; }
};

// "08" for 8 hexadecimal digits.
std::string hex32(uint32_t value);
