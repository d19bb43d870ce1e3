#pragma once

#include "decodedregister.h"

// The interrupt control and status register (INTCSR): each local input's
// enable, polarity, status and edge mode, the PCI interrupt's enable and
// the software interrupt.
struct LocalInput
{
    bool enabled = false;
    bool activeHigh = false;
    bool active = false; // its status bit
    bool edge = false;
};

struct Interrupts
{
    LocalInput inputs[2]; // LINTi1, LINTi2
    bool pciEnabled = false;
    bool software = false;
    bool isaMode = false;
};

Interrupts readInterrupts(uint32_t value);
DecodedRegister decodeInterrupts(const std::string &name, uint32_t offset, uint32_t value);
