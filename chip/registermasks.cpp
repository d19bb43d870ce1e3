#include "registermasks.h"

#include "plx9052registers.h"

namespace plx9052 {

uint32_t writableBits(uint32_t offset)
{
    if (offset % 4 != 0 || offset > CNTRL)
        return 0;
    if (offset < EROMRR)
        return range::kAddressBits;
    if (offset == EROMRR)
        return range::kRomMask;
    if (offset < EROMBA)
        return base::kIoRemapMask | base::kEnable;
    if (offset == EROMBA)
        return range::kRomMask;
    if (offset < CS0BASE)
        return 0xFFFFFFFF; // the bus descriptors
    if (offset < INTCSR)
        return chipselect::kAddressMask | chipselect::kEnable;
    if (offset == INTCSR)
        return intcsr::kLint1Enable | intcsr::kLint1ActiveHigh | intcsr::kLint2Enable
            | intcsr::kLint2ActiveHigh | intcsr::kPciEnable | intcsr::kSoftware | intcsr::kLint1Edge
            | intcsr::kLint2Edge | intcsr::kIsaMode;
    return ~(cntrl::kEepromDataOut | cntrl::kEepromPresent | cntrl::kReload);
}

} // namespace plx9052
