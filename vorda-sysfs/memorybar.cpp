#include "memorybar.h"

#include "lockdown.h"
#include "mappedword.h"
#include "report.h"

#include <cerrno>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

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
    return loadWord(base + offset);
}

void MemoryBar::write(uint64_t offset, uint16_t value)
{
    unsigned char *base = bytes();
    if (base)
        storeWord(base + offset, value);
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

    // A regular file outside sysfs (a captured or built tree) that ends
    // before the BAR does would raise SIGBUS on access; sysfs files report
    // the BAR's length as their size, which says nothing here.
    struct statfs fileSystem;
    struct stat status;
    if (fstatfs(m_file.get(), &fileSystem) == 0 && fileSystem.f_type != SYSFS_MAGIC
        && fstat(m_file.get(), &status) == 0 && static_cast<uint64_t>(status.st_size) < needed) {
        m_mapFailed = true;
        report(m_device,
            "cannot map " + m_path.native() + ": the file holds " + std::to_string(status.st_size)
                + " bytes, the BAR needs " + std::to_string(needed));
        return;
    }

    m_mapping = Mapping::map(m_file.get(), mapped);
    if (!m_mapping) {
        m_mapFailed = true;
        if (errno == EPERM && kernelLockedDown())
            report(m_device, "cannot map " + m_path.native() + ": " + lockdownReason());
        else
            reportSystemError(m_device, "cannot map", m_path, errno);
    }
}
