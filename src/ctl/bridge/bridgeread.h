#pragma once

#include "decodedregister.h"
#include "registerport.h"

#include <optional>
#include <string>

struct BridgeRead
{
    std::optional<BridgeRegisters> registers;
    std::string error; // when there are none: which register failed, and why
};

// Every local register, in address order.
BridgeRead readBridge(RegisterPort &port);
