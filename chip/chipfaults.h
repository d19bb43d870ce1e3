#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace plx9052 {

// A data bit that always reads the same, whatever was written: the bit of
// the 16-bit word at a byte offset of a local space (a bad cell), or, with
// no offset, data line `bit` (0-31) of the local bus on every access.
struct StuckBit
{
    std::optional<uint32_t> offset;
    int bit = 0;
    int level = 0;
};

// What can be wrong with a card. The local-bus faults hold for the RAM of
// every local space, at offsets from the space's start.
struct Faults
{
    std::vector<StuckBit> stuckBits;
    // Two address lines shorted together: both carry the AND of the two.
    uint32_t shortedLines = 0;
    uint32_t linesStuckLow = 0;
    uint32_t linesStuckHigh = 0;
    // A byte lane (0-3, the byte offset's low two bits) whose writes are lost
    // and whose reads float high.
    std::optional<int> deadByteLane;
    // No RAM fitted: the local spaces decode, reads float high, writes are lost.
    bool noRam = false;
    // INTA# asserted whatever INTCSR says.
    bool interruptStuck = false;
    // From this bus access on (counted from 0, every region) the card answers
    // nothing: reads give all ones, writes are lost.
    std::optional<uint64_t> stopsAnsweringAt;
};

// What the serial EEPROM is.
enum class EepromFitting {
    Fitted, // holds the card's image
    Absent, // no part: the present bit reads 0, data out floats high
    Blank, // every word FFFF, as a new part
    Corrupt, // the image with every word past the IDs garbled (XOR A5A5)
};

} // namespace plx9052
