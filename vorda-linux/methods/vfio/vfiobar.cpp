#include "vfiobar.h"

int VfioBar::read(uint64_t offset, int width, uint32_t &value)
{
    return m_device->read(m_index, offset, width, value);
}

int VfioBar::write(uint64_t offset, int width, uint32_t value)
{
    return m_device->write(m_index, offset, width, value);
}
