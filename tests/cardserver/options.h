// The server's command line: where to listen and which card to be.
//   cardserver --socket PATH [--revision 1|2] [--subsystem VVVV:DDDD] [--ram BYTES | --ram-file
//   FILE]
//              [--eeprom fitted|absent|blank|corrupt] [--stuck-bit [OFFSET:]BIT=LEVEL]...
//              [--shorted-lines MASK] [--lines-low MASK] [--lines-high MASK] [--dead-lane N]
//              [--no-ram] [--interrupt-stuck] [--stops-answering-at N] [--access-ns N]
//              [--early-unmask]
// Numbers are decimal or 0x-prefixed hex. The card's EEPROM holds the default image with local
// space 1 (region 3) BYTES of RAM (4096 unless given) and the subsystem given (10B5:9050 unless
// given); the faults are the model's. With --ram-file that RAM is FILE's bytes (its size a power
// of two of at least 16), written back to FILE when the client goes. With --early-unmask the
// server takes the first unmask after a BAR write as if it had come before that write, as QEMU's
// end of interrupt sometimes does. With --access-ns N the model's clock moves N ns at each access
// and never with the wall clock, so what comes after so many accesses (an EEPROM's write cycle,
// --stops-answering-at) comes at the same step however busy the host is.
#pragma once

#include <plx9052model.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cardserver {

struct Options
{
    std::string socket;
    std::string ramFile; // empty: none
    plx9052::CardConfig card;
    bool earlyUnmask = false;
};

struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Throws UsageError naming the argument at fault.
Options parseOptions(const std::vector<std::string> &arguments);

} // namespace cardserver
