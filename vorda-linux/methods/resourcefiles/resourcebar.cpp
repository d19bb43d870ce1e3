#include "resourcebar.h"

#include "filebar.h"
#include "iobar.h"
#include "mapping.h"
#include "memorybar.h"
#include "report.h"

#include <linux/magic.h>
#include <sys/vfs.h>

// sysfs turns the reads, writes and mappings of a resource file into bus
// cycles and keeps them inside the BAR. Any other file only stands for a BAR
// and is reached within its own length. The file's position of the BAR's
// byte 0 is the kernel's: an I/O BAR's offset 0, a memory BAR's start within
// its page.
std::unique_ptr<Bar> makeBar(const std::string &device, const std::filesystem::path &path,
    FileDescriptor file, const BarResource &resource)
{
    struct statfs fileSystem;
    const bool onSysfs = fstatfs(file.get(), &fileSystem) == 0 && fileSystem.f_type == SYSFS_MAGIC;
    if (!onSysfs) {
        const uint64_t position
            = resource.kind == BarKind::Memory ? resource.start % pageSize() : 0;
        return std::make_unique<FileBar>(device, path, std::move(file), position, resource.length);
    }
    if (resource.kind == BarKind::Io)
        return std::make_unique<IoBar>(std::move(file), resource.length);
    return std::make_unique<MemoryBar>(
        device, path, std::move(file), resource.start, resource.length);
}

std::string noInterruptReason()
{
    return "the card is reached through its resource files, which carry no interrupt to a "
           "program; bind it to vfio-pci to wait for its interrupt ("
        + guideSection("Cards bound to vfio-pci") + ")";
}
