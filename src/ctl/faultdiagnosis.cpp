#include "faultdiagnosis.h"

#include "numbers.h"

#include <bit>
#include <map>
#include <set>

namespace {

// How a word's bits went wrong in the walking passes.
struct BitFaults
{
    uint16_t readHigh = 0; // written 0, read 1
    uint16_t readLow = 0; // written 1, read 0
};

bool walking(TestPass pass)
{
    return pass == TestPass::WalkingOnes || pass == TestPass::WalkingZeros;
}

std::string lineList(uint64_t lines)
{
    std::string text;
    std::vector<int> numbers;
    for (int line = 0; line < 64; ++line)
        if (lines >> line & 1)
            numbers.push_back(line);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += i + 1 == numbers.size() ? " and " : ", ";
        text += "A" + std::to_string(numbers[i]);
    }
    return text;
}

} // namespace

std::vector<std::string> diagnoseFaults(const std::vector<Fault> &faults, TestRange range)
{
    std::vector<std::string> suspects;
    if (faults.empty())
        return suspects;

    std::map<uint64_t, BitFaults> dataFaults;
    for (const Fault &fault : faults) {
        if (!walking(fault.pass))
            continue;
        BitFaults &bits = dataFaults[fault.offset];
        bits.readHigh |= static_cast<uint16_t>(fault.read & ~fault.written);
        bits.readLow |= static_cast<uint16_t>(fault.written & ~fault.read);
    }

    // A bit wrong the same way on every word of the window is the line's.
    uint16_t lineHigh = 0xFFFF;
    uint16_t lineLow = 0xFFFF;
    if (dataFaults.size() == range.words() && range.words() > 1) {
        for (const auto &[offset, bits] : dataFaults) {
            lineHigh &= static_cast<uint16_t>(bits.readHigh & ~bits.readLow);
            lineLow &= static_cast<uint16_t>(bits.readLow & ~bits.readHigh);
        }
    } else {
        lineHigh = lineLow = 0;
    }
    for (int bit = 0; bit < 16; ++bit) {
        if ((lineHigh | lineLow) >> bit & 1)
            suspects.push_back("data line D" + std::to_string(bit) + " stuck at "
                + (lineHigh >> bit & 1 ? "1" : "0"));
    }
    const auto lineBits = static_cast<uint16_t>(lineHigh | lineLow);
    for (const auto &[offset, bits] : dataFaults) {
        for (int bit = 0; bit < 16; ++bit) {
            if (lineBits >> bit & 1)
                continue;
            const bool high = bits.readHigh >> bit & 1;
            const bool low = bits.readLow >> bit & 1;
            const std::string where = " at offset " + hexText(offset);
            if (high && low)
                suspects.push_back("data bit D" + std::to_string(bit) + " unreliable" + where);
            else if (high || low)
                suspects.push_back(
                    "data bit D" + std::to_string(bit) + " stuck at " + (high ? "1" : "0") + where);
        }
    }

    // Words of the whole-window passes that read another word's pattern:
    // the two reach the same cell, and the lines they differ in are tied.
    uint64_t tiedLines = 0;
    bool unexplained = false;
    for (const Fault &fault : faults) {
        if (walking(fault.pass) || dataFaults.contains(fault.offset))
            continue;
        std::optional<uint64_t> other;
        if (fault.pass == TestPass::OwnOffset || fault.pass == TestPass::InverseOffset) {
            const auto offset = static_cast<uint16_t>(
                fault.pass == TestPass::OwnOffset ? fault.read : ~fault.read);
            // The word is at the same place above the low 16 bits as the
            // fault's, which its pattern cannot tell.
            const uint64_t candidate = (fault.offset & ~uint64_t {0xFFFF}) | offset;
            if (candidate % 2 == 0 && candidate >= range.first && candidate <= range.last
                && candidate != fault.offset && !dataFaults.contains(candidate))
                other = candidate;
        } else {
            // A random fill that reads wrong where no pass of offsets did
            // is told by those passes, not here.
            continue;
        }
        if (other)
            tiedLines |= *other ^ fault.offset;
        else
            unexplained = true;
    }
    if (std::popcount(tiedLines) == 1)
        suspects.push_back("address line " + lineList(tiedLines) + " stuck");
    else if (std::popcount(tiedLines) == 2)
        suspects.push_back("address lines " + lineList(tiedLines) + " shorted");
    else if (tiedLines != 0)
        suspects.push_back("address lines " + lineList(tiedLines) + " shorted or stuck");

    if (suspects.empty() || unexplained)
        suspects.push_back("faults that no single data bit or address line explains");
    return suspects;
}
