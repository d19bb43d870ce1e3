#pragma once

#include "cardapi.h"
#include "registerport.h"

// The bridge's registers through one region of a card the library has open
// under handle: whole registers where the library has PLX9052_ReadRegion,
// else two 16-bit words, low then high. A failure is what PLX9052_TakeError
// tells, where the library tells one.
class ApiRegisterPort final : public RegisterPort
{
public:
    ApiRegisterPort(CardApi &cards, int32_t handle, int32_t region)
        : m_cards(cards)
        , m_handle(handle)
        , m_region(region)
    { }

    int32_t region() const { return m_region; }

    std::optional<uint32_t> read32(uint32_t offset) override;
    std::optional<uint16_t> read16(uint32_t offset) override;
    bool write16(uint32_t offset, uint16_t value) override;
    std::string reason() const override { return m_reason; }

private:
    bool failed();

    CardApi &m_cards;
    int32_t m_handle;
    int32_t m_region;
    std::string m_reason;
};
