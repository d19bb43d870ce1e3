#include "eepromimage.h"

#include <algorithm>
#include <cstdio>

using namespace plx9052;

ImageContents readImage(const EepromWords &words)
{
    ImageContents image;
    image.deviceId = words[eeprom::kDeviceIdWord];
    image.vendorId = words[eeprom::kVendorIdWord];
    image.classCode
        = uint32_t {words[eeprom::kClassCodeWord]} << 8 | words[eeprom::kClassRevisionWord] >> 8;
    image.revision = static_cast<uint8_t>(words[eeprom::kClassRevisionWord] & 0xFF);
    image.subsystemId = words[eeprom::kSubsystemIdWord];
    image.subsystemVendorId = words[eeprom::kSubsystemVendorWord];
    image.interruptPin = static_cast<uint8_t>(words[eeprom::kInterruptWord] >> 8);
    for (const LocalRegister &local : kLocalRegisters)
        image.registers.set(local.offset,
            uint32_t {words[eeprom::registerHighWord(local.offset)]} << 16
                | words[eeprom::registerLowWord(local.offset)]);
    return image;
}

std::string wordMeaning(int word)
{
    switch (word) {
    case eeprom::kDeviceIdWord:
        return "device ID";
    case eeprom::kVendorIdWord:
        return "vendor ID";
    case eeprom::kClassCodeWord:
        return "class code bits 23:8";
    case eeprom::kClassRevisionWord:
        return "class code bits 7:0, revision";
    case eeprom::kSubsystemIdWord:
        return "subsystem ID";
    case eeprom::kSubsystemVendorWord:
        return "subsystem vendor ID";
    case eeprom::kLatencyGrantWord:
        return "maximum latency, minimum grant";
    case eeprom::kInterruptWord:
        return "interrupt pin, interrupt line";
    default:
        break;
    }
    if (word >= eeprom::kFirstRegisterWord && word < eeprom::kLoadedWords) {
        const int index = (word - eeprom::kFirstRegisterWord) / 2;
        const bool high = (word - eeprom::kFirstRegisterWord) % 2 == 0;
        return std::string(kLocalRegisters[static_cast<std::size_t>(index)].name)
            + (high ? " bits 31:16" : " bits 15:0");
    }
    return "not loaded";
}

namespace {

std::string idPair(uint16_t vendor, uint16_t device)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", vendor, device);
    return text;
}

} // namespace

std::vector<Finding> imageFindings(const EepromWords &words, int32_t vendorId, int32_t deviceId)
{
    std::vector<Finding> findings;
    if (std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == 0xFFFF; })) {
        findings.push_back({"eeprom-blank",
            "the EEPROM is blank (every word FFFF): the chip loads nothing from it at reset, the "
            "registers keep their defaults and the card has no region 3; write the card's image "
            "(tarnwellctl eeprom write)"});
        return findings;
    }
    const ImageContents image = readImage(words);
    if (image.vendorId != vendorId || image.deviceId != deviceId)
        findings.push_back({"eeprom-ids",
            "the image's IDs are " + idPair(image.vendorId, image.deviceId) + ", not the card's "
                + idPair(static_cast<uint16_t>(vendorId), static_cast<uint16_t>(deviceId))
                + ": after a reset the card shows those, and is no longer counted as this one"});
    if (image.subsystemVendorId == 0 || image.subsystemVendorId == 0xFFFF)
        findings.push_back({"eeprom-subsystem",
            "the image gives no subsystem vendor (word 5 is "
                + idPair(image.subsystemVendorId, 0).substr(0, 4)
                + "): the card cannot be told from other boards on the bridge"});
    for (Finding &finding : bridgeFindings(image.registers, RegisterSource::Image))
        findings.push_back(std::move(finding));
    return findings;
}
