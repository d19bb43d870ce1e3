#include "mapping.h"

#include <sys/mman.h>
#include <utility>

Mapping::~Mapping()
{
    if (m_address)
        munmap(m_address, m_length);
}

Mapping::Mapping(Mapping &&other) noexcept
    : m_address(std::exchange(other.m_address, nullptr))
    , m_length(std::exchange(other.m_length, 0))
{ }

Mapping &Mapping::operator=(Mapping &&other) noexcept
{
    Mapping old(std::move(*this));
    m_address = std::exchange(other.m_address, nullptr);
    m_length = std::exchange(other.m_length, 0);
    return *this;
}

Mapping Mapping::map(int descriptor, std::size_t length, off_t offset)
{
    void *address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, offset);
    if (address == MAP_FAILED)
        return {};
    return Mapping(address, length);
}
