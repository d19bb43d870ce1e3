#pragma once

#include "decodedregister.h"
#include "findings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using EepromWords = std::array<uint16_t, plx9052::eeprom::kWords>;

// What the serial EEPROM's words load into the chip at reset: the PCI IDs,
// the class code and revision, the subsystem, the interrupt pin, and each
// local register from its high and low word.
struct ImageContents
{
    uint16_t deviceId = 0;
    uint16_t vendorId = 0;
    uint32_t classCode = 0;
    uint8_t revision = 0;
    uint16_t subsystemId = 0;
    uint16_t subsystemVendorId = 0;
    uint8_t interruptPin = 0;
    BridgeRegisters registers;
};

ImageContents readImage(const EepromWords &words);

// What word n loads, for people: "device ID", "LAS1RR bits 31:16", or
// "not loaded" for the words past the image.
std::string wordMeaning(int word);

// The image's sense for a card counted by these IDs: blank, the IDs not the
// card's, no subsystem, and what its registers would set up wrong.
std::vector<Finding> imageFindings(const EepromWords &words, int32_t vendorId, int32_t deviceId);
