#include "vfiobar.h"

uint16_t VfioBar::read(uint64_t offset)
{
    return m_device->read(m_index, offset).value_or(0xFFFF);
}

void VfioBar::write(uint64_t offset, uint16_t value)
{
    m_device->write(m_index, offset, value);
}
