#pragma once

#include <cstdint>

namespace plx9052 {

// INTCSR and what it makes of the LINTi1 and LINTi2 inputs: each input is
// active at the level its polarity bit names; in level mode its status bit
// follows it, in edge mode the status latches when the input turns active
// and holds until its clear bit is written. INTA# is asserted while the PCI
// interrupt enable is set and an enabled input's status is, or the software
// interrupt bit is.
class InterruptLogic
{
public:
    uint32_t read() const;
    // The whole register as written, byte lanes merged by the caller.
    void write(uint32_t value);
    // The register as the EEPROM loads it: no clear bits acted on, and the
    // edge detectors start from the inputs' levels now.
    void load(uint32_t value);
    void setPin(int pin, bool high);
    bool asserted() const;
    // PCI reset: the register cleared, the latches too; the pins are the board's.
    void reset();

private:
    bool active(int input) const;
    void latchEdges(const bool wasActive[2]);

    uint32_t m_control = 0; // the bits that keep what was written
    // Pulled up on the board: idle for the active-low setting drivers use most.
    bool m_pinHigh[2] = {true, true};
    bool m_latched[2] = {false, false};
};

} // namespace plx9052
