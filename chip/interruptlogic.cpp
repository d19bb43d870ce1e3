#include "interruptlogic.h"

#include "plx9052registers.h"

namespace plx9052 {

namespace {

using namespace intcsr;

constexpr uint32_t kKept = kLint1Enable | kLint1ActiveHigh | kLint2Enable | kLint2ActiveHigh
    | kPciEnable | kSoftware | kLint1Edge | kLint2Edge | kIsaMode;

struct Input
{
    uint32_t enable, activeHigh, status, edge, clear;
};

constexpr Input kInputs[2] = {
    {kLint1Enable, kLint1ActiveHigh, kLint1Status, kLint1Edge, kLint1Clear},
    {kLint2Enable, kLint2ActiveHigh, kLint2Status, kLint2Edge, kLint2Clear},
};

} // namespace

bool InterruptLogic::active(int input) const
{
    return m_pinHigh[input] == bool(m_control & kInputs[input].activeHigh);
}

void InterruptLogic::latchEdges(const bool wasActive[2])
{
    for (int input = 0; input < 2; ++input) {
        if (m_control & kInputs[input].edge && active(input) && !wasActive[input])
            m_latched[input] = true;
    }
}

uint32_t InterruptLogic::read() const
{
    uint32_t value = m_control;
    for (int input = 0; input < 2; ++input) {
        const bool edge = m_control & kInputs[input].edge;
        if (edge ? m_latched[input] : active(input))
            value |= kInputs[input].status;
    }
    return value;
}

void InterruptLogic::load(uint32_t value)
{
    m_control = value & kKept;
}

void InterruptLogic::write(uint32_t value)
{
    const bool wasActive[2] = {active(0), active(1)};
    m_control = value & kKept;
    latchEdges(wasActive);
    for (int input = 0; input < 2; ++input) {
        if (value & kInputs[input].clear)
            m_latched[input] = false;
    }
}

void InterruptLogic::setPin(int pin, bool high)
{
    const bool wasActive[2] = {active(0), active(1)};
    m_pinHigh[pin - 1] = high;
    latchEdges(wasActive);
}

void InterruptLogic::reset()
{
    m_control = 0;
    m_latched[0] = m_latched[1] = false;
}

bool InterruptLogic::asserted() const
{
    if (!(m_control & kPciEnable))
        return false;
    if (m_control & kSoftware)
        return true;
    const uint32_t status = read();
    for (const Input &input : kInputs) {
        if (m_control & input.enable && status & input.status)
            return true;
    }
    return false;
}

} // namespace plx9052
