#pragma once

#include "decodedregister.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What in the bridge's registers explains a failure an engineer sees, in
// words: a short code for scripts and the sentence for people.
struct Finding
{
    std::string code; // "local-space-1-disabled"
    std::string text;
};

// Where the registers come from: the chip now, or an EEPROM image that
// loads them at the next reset or reload (which has no status or presence
// bits to tell).
enum class RegisterSource { Chip, Image };

// region3Size: region 3's size on the bus, where the library tells it.
std::vector<Finding> bridgeFindings(const BridgeRegisters &registers, RegisterSource source,
    std::optional<uint64_t> region3Size = std::nullopt);
