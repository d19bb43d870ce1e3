#include "memorybar.h"

#include "report.h"

#include <cerrno>
#include <unistd.h>

namespace {

// One 16-bit load or store, whatever the address's alignment: the card must
// see a single word access, never two byte accesses. GCC and Clang emit one
// 16-bit move for it on x86, and the type's alignment of 1 keeps odd
// addresses defined.
typedef volatile uint16_t UnalignedWord __attribute__((aligned(1)));

uint64_t pageSize()
{
    return static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

MemoryBar::MemoryBar(std::string device, std::filesystem::path path, FileDescriptor file,
    uint64_t start, uint64_t length)
    : Bar(length)
    , m_device(std::move(device))
    , m_path(std::move(path))
    , m_file(std::move(file))
    , m_pageOffset(start % pageSize())
{ }

uint16_t MemoryBar::read(uint64_t offset)
{
    unsigned char *base = bytes();
    if (!base)
        return 0xFFFF;
    return *reinterpret_cast<UnalignedWord *>(base + offset);
}

void MemoryBar::write(uint64_t offset, uint16_t value)
{
    unsigned char *base = bytes();
    if (base)
        *reinterpret_cast<UnalignedWord *>(base + offset) = value;
}

unsigned char *MemoryBar::bytes()
{
    if (!m_mapping && !m_mapFailed)
        map();
    return m_mapping ? m_mapping.bytes() + m_pageOffset : nullptr;
}

void MemoryBar::map()
{
    const uint64_t page = pageSize();
    const uint64_t needed = m_pageOffset + length();
    const uint64_t mapped = (needed + page - 1) / page * page;

    m_mapping = Mapping::map(m_file.get(), mapped);
    if (!m_mapping) {
        m_mapFailed = true;
        reportSystemError(m_device, "cannot map", m_path, errno);
    }
}
