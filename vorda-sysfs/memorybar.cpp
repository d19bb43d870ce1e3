#include "memorybar.h"

#include "report.h"

#include <cerrno>
#include <cstring>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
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

int MemoryBar::read(uint64_t offset, uint16_t &word)
{
    unsigned char *base = nullptr;
    if (const int error = bytes(base); error != 0)
        return error;
    word = *reinterpret_cast<UnalignedWord *>(base + offset);
    return 0;
}

int MemoryBar::write(uint64_t offset, uint16_t value)
{
    unsigned char *base = nullptr;
    if (const int error = bytes(base); error != 0)
        return error;
    *reinterpret_cast<UnalignedWord *>(base + offset) = value;
    return 0;
}

int MemoryBar::bytes(unsigned char *&base)
{
    if (!m_mapping) {
        if (const int error = map(); error != 0) {
            if (!m_reported)
                report(m_device, "cannot map " + m_path.native() + ": " + describe(error));
            m_reported = true;
            return error;
        }
    }
    base = m_mapping.bytes() + m_pageOffset;
    return 0;
}

std::string MemoryBar::describe(int error) const
{
    if (error != kFileTooShort)
        return std::strerror(error);
    struct stat status;
    const off_t size = fstat(m_file.get(), &status) == 0 ? status.st_size : 0;
    return "the file holds " + std::to_string(size) + " bytes, the BAR needs "
        + std::to_string(m_pageOffset + length());
}

int MemoryBar::map()
{
    const uint64_t page = pageSize();
    const uint64_t needed = m_pageOffset + length();
    const uint64_t mapped = (needed + page - 1) / page * page;

    // A regular file outside sysfs (a captured or built tree) that ends
    // before the BAR does would raise SIGBUS on access; sysfs files report
    // the BAR's length as their size, which says nothing here.
    struct statfs fileSystem;
    struct stat status;
    if (fstatfs(m_file.get(), &fileSystem) == 0 && fileSystem.f_type != SYSFS_MAGIC
        && fstat(m_file.get(), &status) == 0 && static_cast<uint64_t>(status.st_size) < needed)
        return kFileTooShort;

    m_mapping = Mapping::map(m_file.get(), mapped);
    return m_mapping ? 0 : errno;
}
