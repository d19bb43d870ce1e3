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

    int read(uint64_t offset, int width, uint32_t &value) override;
    int write(uint64_t offset, int width, uint32_t value) override;

private:
    std::shared_ptr<VfioDevice> m_device;
    int m_index;
};
