#pragma once

#include "bar.h"
#include "vfiodevice.h"

#include <memory>

// One BAR of a card reached through VFIO; the card's BARs share its device.
class VfioBar : public Bar
{
public:
    VfioBar(std::shared_ptr<VfioDevice> device, int index)
        : Bar(device->barLength(index))
        , m_device(std::move(device))
        , m_index(index)
    { }

    uint16_t read(uint64_t offset) override;
    void write(uint64_t offset, uint16_t value) override;

private:
    std::shared_ptr<VfioDevice> m_device;
    int m_index;
};
