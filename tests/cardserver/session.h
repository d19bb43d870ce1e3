// One client's conversation with the card: each request handled in order, its reply made, the
// interrupt line brought up to date after it.
#pragma once

#include "card.h"
#include "configspace.h"
#include "interruptline.h"
#include "message.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace cardserver {

// What a handler gives: the reply's body, or an errno value for an error reply.
using Outcome = std::variant<std::vector<std::byte>, uint32_t>;

class Session
{
public:
    // With earlyUnmask, the first unmask after a BAR write finds the line as it was before that
    // write: an end of interrupt overtaken by the clear it answers.
    explicit Session(Card &card, bool earlyUnmask = false);

    // The reply to send, or nothing for a request flagged no-reply.
    std::optional<std::vector<std::byte>> handle(Message &request);

    const ConfigSpace &configSpace() const { return m_config; }
    const InterruptLine &interruptLine() const { return m_interrupt; }

private:
    Outcome dispatch(Message &request);
    Outcome version(const Message &request);
    Outcome deviceInfo(const Message &request) const;
    Outcome regionInfo(const Message &request) const;
    Outcome regionRead(const Message &request);
    Outcome regionWrite(const Message &request);
    Outcome irqInfo(const Message &request) const;
    Outcome setIrqs(Message &request);
    Outcome reset();

    Card &m_card;
    Bars m_bars;
    ConfigSpace m_config;
    InterruptLine m_interrupt;
    bool m_versionAgreed = false;
    bool m_earlyUnmask;
    bool m_assertedBeforeWrite = false;
};

} // namespace cardserver
