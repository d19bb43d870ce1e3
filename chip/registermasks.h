#pragma once

#include <cstdint>

namespace plx9052 {

// The bits of a local register that keep what is written (and what the
// EEPROM loads); the others read 0, except INTCSR's status bits and CNTRL's
// EEPROM inputs, which the chip drives. 0 for the reserved offsets.
uint32_t writableBits(uint32_t offset);

} // namespace plx9052
