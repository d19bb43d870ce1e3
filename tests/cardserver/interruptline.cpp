#include "interruptline.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cardserver {

void InterruptLine::setTrigger(Fd eventfd)
{
    m_trigger = std::move(eventfd);
    m_masked = false;
}

void InterruptLine::clearTrigger()
{
    m_trigger.reset();
}

void InterruptLine::mask()
{
    m_masked = true;
}

void InterruptLine::unmask(bool asserted)
{
    m_masked = false;
    update(asserted);
}

void InterruptLine::update(bool asserted)
{
    if (!asserted || m_masked || !m_trigger.valid())
        return;
    signal();
    m_masked = true;
}

void InterruptLine::signal()
{
    if (!m_trigger.valid())
        return;
    const uint64_t one = 1;
    ssize_t written;
    do
        written = ::write(m_trigger.get(), &one, sizeof one);
    while (written < 0 && errno == EINTR);
    // A full counter (EAGAIN) still reads as a pending interrupt.
    if (written < 0 && errno != EAGAIN)
        throw std::runtime_error(
            std::string("writing the interrupt eventfd: ") + std::strerror(errno));
}

} // namespace cardserver
