#pragma once

#include "cardsession.h"
#include "registerport.h"

#include <memory>
#include <string>

// The bridge's registers through one region of an open card: whole
// registers where the card library has PLX9052_ReadRegion, else two 16-bit
// words, low then high.
class CardPort final : public RegisterPort
{
public:
    CardPort(CardSession &card, int32_t region)
        : m_card(card)
        , m_region(region)
    { }

    int32_t region() const { return m_region; }

    std::optional<uint32_t> read32(uint32_t offset) override;
    std::optional<uint16_t> read16(uint32_t offset) override;
    bool write16(uint32_t offset, uint16_t value) override;
    std::string reason() const override { return m_card.reason(); }

private:
    CardSession &m_card;
    int32_t m_region;
};

struct BridgePort
{
    std::unique_ptr<CardPort> port; // none: neither region answers
    std::string error;
};

// Region 0, or region 1 where region 0 does not answer (CNTRL decodes the
// registers in the I/O copy alone): the first whose CNTRL reads as more
// than all ones.
BridgePort openBridgePort(CardSession &card);

// "region 0 (memory)" or "region 1 (I/O)".
std::string registerRegionName(int32_t region);
