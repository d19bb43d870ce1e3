// The session's interrupts: the card has INTx only, signalled through the eventfd QEMU passes.
#include "session.h"

#include "bytes.h"
#include "requests.h"
#include "wire.h"

#include <cerrno>
#include <utility>

namespace cardserver {

Outcome Session::irqInfo(const Message &request) const
{
    const auto parsed = parseIrqInfo(request.body);
    if (!parsed || parsed->index >= wire::irqCount)
        return uint32_t(EINVAL);
    uint32_t flags = wire::irqInfoEventfd;
    uint32_t count = 0;
    if (parsed->index == wire::intxIrq && m_card.identity().interruptPin != 0) {
        flags |= wire::irqInfoMaskable | wire::irqInfoAutomasked;
        count = 1;
    }
    ByteWriter writer;
    writer.u32(16).u32(flags).u32(parsed->index).u32(count);
    return writer.take();
}

Outcome Session::setIrqs(Message &request)
{
    const auto set = parseIrqSet(request.body);
    if (!set || set->index >= wire::irqCount)
        return uint32_t(EINVAL);
    const uint32_t data = set->flags & wire::irqDataMask;
    const uint32_t action = set->flags & wire::irqActionMaskAll;
    // No data and no interrupts with the trigger action: that index's signalling off, for any.
    if (set->count == 0 && data == wire::irqDataNone && action == wire::irqActionTrigger) {
        if (set->index == wire::intxIrq)
            m_interrupt.clearTrigger();
        return std::vector<std::byte>();
    }
    const bool hasIntx = m_card.identity().interruptPin != 0;
    if (set->index != wire::intxIrq || !hasIntx || set->start != 0 || set->count != 1)
        return uint32_t(EINVAL);
    if (data == wire::irqDataEventfd && action != wire::irqActionTrigger)
        return uint32_t(EINVAL); // no unmask eventfd: QEMU uses one only with KVM
    if (data == wire::irqDataEventfd) {
        if (request.fds.size() > 1)
            return uint32_t(EINVAL);
        // No descriptor stands for -1: signalling off.
        if (request.fds.empty())
            m_interrupt.clearTrigger();
        else
            m_interrupt.setTrigger(std::move(request.fds.front()));
        return std::vector<std::byte>();
    }
    if (data == wire::irqDataBool && set->data[0] == std::byte(0))
        return std::vector<std::byte>();
    const bool asserted = m_card.interruptAsserted();
    const bool assertedBeforeWrite = std::exchange(m_assertedBeforeWrite, false);
    switch (action) {
    case wire::irqActionMask:
        m_interrupt.mask();
        break;
    case wire::irqActionUnmask:
        m_interrupt.unmask(asserted || (m_earlyUnmask && assertedBeforeWrite));
        break;
    default:
        m_interrupt.signal();
        break;
    }
    return std::vector<std::byte>();
}

} // namespace cardserver
