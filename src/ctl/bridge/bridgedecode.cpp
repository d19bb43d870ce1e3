#include "bridgedecode.h"

#include "chipselectregister.h"
#include "controlregister.h"
#include "interruptregister.h"

using namespace plx9052;

namespace {

// The space whose range register decides how a register of it reads.
bool spaceIsIo(const BridgeRegisters &registers, int space)
{
    return readRange(registers.at(lasRange(space)), false).io;
}

DecodedRegister decodeOne(const BridgeRegisters &registers, const LocalRegister &local)
{
    const uint32_t value = registers.at(local.offset);
    const uint32_t offset = local.offset;
    if (offset == EROMRR)
        return decodeRange(local.name, offset, value, true);
    if (offset < EROMRR)
        return decodeRange(local.name, offset, value, false);
    if (offset == EROMBA)
        return decodeBase(local.name, offset, value, false);
    if (offset < EROMBA)
        return decodeBase(
            local.name, offset, value, spaceIsIo(registers, int((offset - LAS0BA) / 4)));
    if (offset <= EROMBRD)
        return decodeBusDescriptor(local.name, offset, value);
    if (offset < INTCSR)
        return decodeChipSelect(local.name, offset, value);
    if (offset == INTCSR)
        return decodeInterrupts(local.name, offset, value);
    return decodeControl(local.name, offset, value);
}

} // namespace

std::vector<DecodedRegister> decodeBridge(const BridgeRegisters &registers)
{
    std::vector<DecodedRegister> decoded;
    for (const LocalRegister &local : kLocalRegisters)
        decoded.push_back(decodeOne(registers, local));
    return decoded;
}

LocalSpace localSpace(const BridgeRegisters &registers, int space)
{
    LocalSpace local;
    local.space = space;
    local.range = readRange(registers.at(lasRange(space)), false);
    local.base = readBase(registers.at(lasBase(space)), local.range.io);
    local.cycles = readBusCycles(registers.at(lasDescriptor(space)));
    return local;
}

std::string localSpaceLine(const LocalSpace &space)
{
    std::string line = "local space " + std::to_string(space.space) + " (region "
        + std::to_string(space.space + kFirstLocalSpaceRegion) + "): ";
    if (!space.range.used)
        return line + "not used (range 0)";
    line += space.base.enabled ? "enabled" : "DISABLED";
    line += space.range.io ? ", I/O" : ", memory";
    line += ", " + sizeText(space.range.size);
    if (space.range.prefetchable)
        line += ", prefetchable";
    line += ", local base " + hex32(space.base.localBase);
    line += space.cycles.widthBits == 0
        ? ", reserved bus width"
        : ", " + std::to_string(space.cycles.widthBits) + "-bit bus";
    line += space.cycles.bigEndian ? ", big-endian" : ", little-endian";
    line += space.cycles.prefetchLongwords == 0
        ? ", no prefetch"
        : ", prefetch " + std::to_string(space.cycles.prefetchLongwords) + " longwords";
    return line;
}
