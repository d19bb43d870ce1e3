// The card's INTx line as VFIO signals it to QEMU: level-triggered, signalled on the eventfd
// QEMU gave while asserted and unmasked, and masked by that signal until QEMU unmasks it at the
// guest's end of interrupt. An unmask while the line is still asserted signals again.
#pragma once

#include "fd.h"

#include <cstdint>

namespace cardserver {

class InterruptLine
{
public:
    void setTrigger(Fd eventfd);
    void clearTrigger();
    void mask();
    void unmask(bool asserted);
    // The card's line now: signals when it is asserted, unmasked and there is an eventfd.
    void update(bool asserted);
    // A signal whatever the line, as SET_IRQS asks for with its trigger action and no eventfd.
    void signal();
    bool masked() const { return m_masked; }
    bool hasTrigger() const { return m_trigger.valid(); }

private:
    Fd m_trigger;
    bool m_masked = false;
};

} // namespace cardserver
