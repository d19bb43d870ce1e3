#include "bridgeread.h"

BridgeRead readBridge(RegisterPort &port)
{
    BridgeRegisters registers;
    for (const plx9052::LocalRegister &local : plx9052::kLocalRegisters) {
        const std::optional<uint32_t> value = port.read32(local.offset);
        if (!value)
            return {std::nullopt, std::string("reading ") + local.name + ": " + port.reason()};
        registers.set(local.offset, *value);
    }
    return {registers, {}};
}
