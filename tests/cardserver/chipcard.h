// The chip model as the server's card: its identity, its regions as BARs, its accesses, its
// interrupt line. The model's clock follows the real one, so that the EEPROM's write time passes
// while the guest polls for it.
#pragma once

#include "card.h"

#include <plx9052model.h>

#include <chrono>

namespace cardserver {

class ChipCard : public Card
{
public:
    explicit ChipCard(plx9052::CardConfig config);

    PciIdentity identity() const override;
    Bars bars() const override;
    uint32_t read(int bar, uint64_t offset, unsigned width) override;
    void write(int bar, uint64_t offset, unsigned width, uint32_t value) override;
    bool interruptAsserted() const override;
    void reset() override;

    // Local space 1's RAM as it holds it now.
    const std::vector<uint8_t> &ram() const { return m_chip.ram(1); }

private:
    void catchUp();

    bool m_wallClock;
    plx9052::Chip m_chip;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace cardserver
