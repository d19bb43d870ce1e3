#include "mapping.h"

#include <sys/mman.h>
#include <unistd.h>
#include <utility>

std::size_t pageSize()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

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
    const std::size_t page = pageSize();
    length = (length + page - 1) / page * page;
    void *address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, offset);
    if (address == MAP_FAILED)
        return {};
    return Mapping(address, length);
}
