#pragma once

#include "memoryevidence.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the bridge's own registers (region 0) said when asked beside the
// test, to tell a card that answers nothing from RAM missing behind a
// working bridge.
struct BridgeAnswer
{
    bool asked = false;
    uint64_t offset = 0; // in region 0
    std::optional<uint16_t> word; // what it read; nothing: the read failed
};

// Where in region 0 the bridge keeps the range register of the local space
// that a region (2 to 5) reaches: a register set on every working card.
inline uint64_t rangeRegisterOffset(int region)
{
    return 4 * static_cast<uint64_t>(region - 2);
}

// What the evidence of a memory test points to, one sentence each with the
// evidence for it, tried from the whole card down to single cells:
//   nothing answering      every read gave one value, and the bridge too
//   no RAM                 every read gave one value, the bridge answers
//   a dead byte lane       a byte of every word of its lane reads one value
//   a stuck data line      a bit of every word of its lane reads one value
//   stuck or shorted       words read the word that differs from them in
//     address lines        those lines alone (an address line is a bit of
//                          the byte offset); shorted lines leave the words
//                          with both lines set alone
//   a few bad cells        up to eight words wrong that nothing above explains
// A 32-bit local bus carries two words: D16-D31 and lanes 2 and 3 are the
// words at offsets 2 past a multiple of 4. When what is left fits none of
// these, the last sentence says so and names no line. Empty without faults.
std::vector<std::string> diagnoseFaults(const MemoryEvidence &evidence, const BridgeAnswer &bridge);
