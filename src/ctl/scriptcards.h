#pragma once

#include "cardapi.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

// The card library as a script's lines see it: the cards counted and
// described once, and each card opened once and held until the script ends,
// so that a line costs its accesses alone. Everything else goes straight to
// the library.
class ScriptCards final : public CardApi
{
public:
    explicit ScriptCards(CardApi &cards)
        : m_cards(cards)
    { }
    ~ScriptCards() override;
    ScriptCards(const ScriptCards &) = delete;
    ScriptCards &operator=(const ScriptCards &) = delete;

    int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId) override;
    int16_t PLX9052_Open(int32_t &handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex,
        int32_t reserved) override;
    int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset) override
    {
        return m_cards.PLX9052_ReadWord(handle, region, offset);
    }
    void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value) override
    {
        m_cards.PLX9052_WriteWord(handle, region, offset, value);
    }
    // The card stays open for the next line; the script's end closes it.
    void PLX9052_Close(int32_t) override { }
    const char *PLX9052_TakeError(int32_t handle) override
    {
        return m_cards.PLX9052_TakeError(handle);
    }
    const char *PLX9052_DescribeCard(
        int32_t vendorId, int32_t deviceId, int32_t cardIndex) override;
    int16_t PLX9052_ReadRegion(
        int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t *value) override
    {
        return m_cards.PLX9052_ReadRegion(handle, region, offset, width, value);
    }
    int16_t PLX9052_WriteRegion(
        int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value) override
    {
        return m_cards.PLX9052_WriteRegion(handle, region, offset, width, value);
    }
    int16_t PLX9052_WaitInterrupt(int32_t handle, int32_t timeoutMs) override
    {
        return m_cards.PLX9052_WaitInterrupt(handle, timeoutMs);
    }
    std::string loadedFile() const override { return m_cards.loadedFile(); }

private:
    using Ids = std::pair<int32_t, int32_t>;
    using Card = std::tuple<int32_t, int32_t, int32_t>;

    CardApi &m_cards;
    std::map<Ids, int16_t> m_counts;
    std::map<Card, std::optional<std::string>> m_descriptions;
    std::map<Card, int32_t> m_handles;
};
