#include "bridgecommands.h"

#include "bridgedecode.h"
#include "bridgeread.h"
#include "cardport.h"
#include "findings.h"
#include "registerlines.h"

int runRegs(CardSession &card, const CardDescription &described, Output &output)
{
    const BridgePort bridge = openBridgePort(card);
    if (!bridge.port) {
        output.reasonOnce(bridge.error);
        return 1;
    }
    const BridgeRead read = readBridge(*bridge.port);
    if (!read.registers) {
        output.reasonOnce(read.error);
        return 1;
    }
    std::optional<uint64_t> region3Size;
    if (const std::optional<CardDescription::Region> region = described.region(kRegisterRegion))
        region3Size = region->size;
    printRegisters(output, *read.registers, bridge.port->region(),
        bridgeFindings(*read.registers, RegisterSource::Chip, region3Size));
    return 0;
}
