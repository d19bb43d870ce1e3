#include "cardport.h"

#include "plx9052registers.h"

std::optional<uint32_t> CardPort::read32(uint32_t offset)
{
    uint32_t value = 0;
    const int16_t done = m_card.readRegion(m_region, offset, 4, value);
    if (done == 1)
        return value;
    if (done != CardApi::kAbsent)
        return std::nullopt;
    return twoWords(offset);
}

std::optional<uint16_t> CardPort::read16(uint32_t offset)
{
    return m_card.readWordOf(m_region, offset);
}

bool CardPort::write16(uint32_t offset, uint16_t value)
{
    return m_card.writeWordOf(m_region, offset, value);
}

BridgePort openBridgePort(CardSession &card)
{
    std::string error;
    for (const int32_t region : {0, 1}) {
        auto port = std::make_unique<CardPort>(card, region);
        const std::optional<uint32_t> control = port->read32(plx9052::CNTRL);
        if (control && *control != 0xFFFFFFFF)
            return {std::move(port), {}};
        error += (error.empty() ? "" : "; ") + registerRegionName(region)
            + (control ? std::string(" reads FFFFFFFF") : ": " + port->reason());
    }
    return {nullptr, "the bridge's registers answer in neither region: " + error};
}

std::string registerRegionName(int32_t region)
{
    return region == 0 ? "region 0 (memory)" : "region 1 (I/O)";
}
