#include "vfiobar.h"

int VfioBar::read(uint64_t offset, uint16_t &word)
{
    return m_device->read(m_index, offset, word);
}

int VfioBar::write(uint64_t offset, uint16_t value)
{
    return m_device->write(m_index, offset, value);
}
