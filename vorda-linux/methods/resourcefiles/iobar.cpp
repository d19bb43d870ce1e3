#include "iobar.h"

#include "wordfile.h"

int IoBar::read(uint64_t offset, uint16_t &word)
{
    return readFileWord(m_file.get(), offset, word);
}

int IoBar::write(uint64_t offset, uint16_t value)
{
    return writeFileWord(m_file.get(), offset, value);
}
