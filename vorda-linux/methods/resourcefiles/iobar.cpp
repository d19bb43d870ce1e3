#include "iobar.h"

#include "wordfile.h"

int IoBar::read(uint64_t offset, int width, uint32_t &value)
{
    return readFileSized(m_file.get(), offset, width, value);
}

int IoBar::write(uint64_t offset, int width, uint32_t value)
{
    return writeFileSized(m_file.get(), offset, width, value);
}
