#include "scriptcards.h"

#include <exception>

ScriptCards::~ScriptCards()
{
    for (const auto &[card, handle] : m_handles) {
        try {
            m_cards.PLX9052_Close(handle);
        } catch (const std::exception &) {
            // A library without Close was said when it was loaded; the card
            // goes back with the process.
        }
    }
}

int16_t ScriptCards::PLX9052_CountCards(int32_t vendorId, int32_t deviceId)
{
    const auto [known, added] = m_counts.try_emplace(Ids {vendorId, deviceId}, 0);
    if (added)
        known->second = m_cards.PLX9052_CountCards(vendorId, deviceId);
    return known->second;
}

int16_t ScriptCards::PLX9052_Open(
    int32_t &handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t reserved)
{
    const Card card {vendorId, deviceId, cardIndex};
    if (const auto open = m_handles.find(card); open != m_handles.end()) {
        handleSlot = open->second;
        return 1;
    }
    const int16_t opened
        = m_cards.PLX9052_Open(handleSlot, vendorId, deviceId, cardIndex, reserved);
    if (opened != 0)
        m_handles.emplace(card, handleSlot);
    return opened;
}

const char *ScriptCards::PLX9052_DescribeCard(int32_t vendorId, int32_t deviceId, int32_t cardIndex)
{
    const auto [known, added] = m_descriptions.try_emplace(Card {vendorId, deviceId, cardIndex});
    if (added)
        if (const char *text = m_cards.PLX9052_DescribeCard(vendorId, deviceId, cardIndex))
            known->second = text;
    return known->second ? known->second->c_str() : nullptr;
}
