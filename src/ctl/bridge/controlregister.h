#pragma once

#include "decodedregister.h"

// The control register (CNTRL): the user I/O pins, which of region 0 and
// region 1 decode the registers, the PCI options, the serial EEPROM's pins
// and presence, the reload and the reset.
struct Control
{
    bool memoryDecodes = true; // region 0
    bool ioDecodes = true; // region 1
    bool eepromPresent = false;
    bool inReset = false;
};

Control readControl(uint32_t value);
DecodedRegister decodeControl(const std::string &name, uint32_t offset, uint32_t value);
