#include "vfiodevice.h"

#include "failurecodes.h"
#include "report.h"
#include "sharedtable.h"
#include "sigbusguard.h"
#include "wordfile.h"

#include <cerrno>
#include <cstring>
#include <linux/vfio.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The devices this process has open, by node folder and PCI address.
SharedTable<std::string, VfioDevice> &openDevices()
{
    static SharedTable<std::string, VfioDevice> table;
    return table;
}

} // namespace

std::shared_ptr<VfioDevice> VfioDevice::open(
    const std::filesystem::path &deviceFolder, const std::filesystem::path &vfioFolder)
{
    std::string device = deviceFolder.filename().string();
    std::string key = (vfioFolder / device).native();
    if (std::shared_ptr<VfioDevice> open = openDevices().find(key); open && !open->gone())
        return open;
    std::shared_ptr<VfioGroup> group = VfioGroup::join(deviceFolder, vfioFolder);
    if (!group)
        return nullptr;
    FileDescriptor file = group->openDevice(device);
    if (!file) {
        report(device, "cannot open the device in " + group->name() + ": " + std::strerror(errno));
        return nullptr;
    }
    std::string where = "in " + group->name();
    std::shared_ptr<VfioDevice> opened(
        new VfioDevice(std::move(device), std::move(where), std::move(group), std::move(file)));
    if (!opened->readRegions() || !opened->watchForRemoval())
        return nullptr;
    openDevices().add(key, opened);
    return opened;
}

std::shared_ptr<VfioDevice> VfioDevice::adopt(
    std::string device, std::string where, FileDescriptor file)
{
    std::shared_ptr<VfioDevice> adopted(
        new VfioDevice(std::move(device), std::move(where), nullptr, std::move(file)));
    if (!adopted->readRegions() || !adopted->watchForRemoval())
        return nullptr;
    return adopted;
}

bool VfioDevice::gone() const
{
    const std::lock_guard guard(m_lock);
    return m_gone;
}

bool VfioDevice::readRegions()
{
    for (int index = 0; index < kBarCount; ++index) {
        vfio_region_info info = {};
        info.argsz = sizeof info;
        info.index = VFIO_PCI_BAR0_REGION_INDEX + static_cast<uint32_t>(index);
        if (ioctl(m_file.get(), VFIO_DEVICE_GET_REGION_INFO, &info) != 0) {
            report(m_device,
                "cannot read region " + std::to_string(index) + " of the device " + m_where + ": "
                    + std::strerror(errno));
            return false;
        }
        Region &region = m_regions[index];
        region.offset = info.offset;
        region.length = info.size;
        const uint32_t readWrite = VFIO_REGION_INFO_FLAG_READ | VFIO_REGION_INFO_FLAG_WRITE;
        if (info.size == 0 || (info.flags & readWrite) != readWrite)
            region.length = 0;
        else if (info.flags & VFIO_REGION_INFO_FLAG_MMAP) {
            // A region that cannot be mapped after all is reached with pread.
            region.mapping = Mapping::map(m_file.get(), info.size, static_cast<off_t>(info.offset));
        }
    }
    return true;
}

bool VfioDevice::watchForRemoval()
{
    m_requestEvent = FileDescriptor(eventfd(0, EFD_CLOEXEC));
    if (!m_requestEvent) {
        report(m_device, std::string("cannot make an eventfd: ") + std::strerror(errno));
        return false;
    }
    alignas(vfio_irq_set) unsigned char buffer[sizeof(vfio_irq_set) + sizeof(int32_t)] = {};
    auto *irqSet = reinterpret_cast<vfio_irq_set *>(buffer);
    irqSet->argsz = sizeof buffer;
    irqSet->flags = VFIO_IRQ_SET_DATA_EVENTFD | VFIO_IRQ_SET_ACTION_TRIGGER;
    irqSet->index = VFIO_PCI_REQ_IRQ_INDEX;
    irqSet->start = 0;
    irqSet->count = 1;
    const int32_t event = m_requestEvent.get();
    std::memcpy(irqSet->data, &event, sizeof event);
    if (ioctl(m_file.get(), VFIO_DEVICE_SET_IRQS, irqSet) != 0) {
        report(m_device,
            "cannot ask the kernel to tell of its removal (VFIO_DEVICE_SET_IRQS) " + m_where + ": "
                + std::strerror(errno));
        return false;
    }
    m_watch = RemovalWatch::start(m_device, m_requestEvent.get(), [this] { letGo(); });
    if (!m_watch) {
        report(m_device, std::string("cannot start watching for removal: ") + std::strerror(errno));
        return false;
    }
    return true;
}

void VfioDevice::letGo()
{
    const std::lock_guard guard(m_lock);
    for (Region &region : m_regions)
        region.mapping = Mapping();
    m_file = FileDescriptor();
    m_group.reset();
    m_gone = true;
}

int VfioDevice::read(int index, uint64_t offset, int width, uint32_t &value)
{
    const std::lock_guard guard(m_lock);
    if (m_gone)
        return ENODEV;
    Region &region = m_regions[index];
    if (region.mapping)
        return guardedLoad(region.mapping.bytes() + offset, width, value) ? 0 : kMappingWithdrawn;
    return readFileSized(m_file.get(), region.offset + offset, width, value);
}

int VfioDevice::write(int index, uint64_t offset, int width, uint32_t value)
{
    const std::lock_guard guard(m_lock);
    if (m_gone)
        return ENODEV;
    Region &region = m_regions[index];
    if (region.mapping)
        return guardedStore(region.mapping.bytes() + offset, width, value) ? 0 : kMappingWithdrawn;
    return writeFileSized(m_file.get(), region.offset + offset, width, value);
}

bool VfioDevice::setInterrupt(uint32_t action, int32_t event)
{
    alignas(vfio_irq_set) unsigned char buffer[sizeof(vfio_irq_set) + sizeof(int32_t)] = {};
    auto *irqSet = reinterpret_cast<vfio_irq_set *>(buffer);
    irqSet->argsz = sizeof(vfio_irq_set);
    irqSet->flags = action | VFIO_IRQ_SET_DATA_NONE;
    irqSet->index = VFIO_PCI_INTX_IRQ_INDEX;
    irqSet->start = 0;
    irqSet->count = 1;
    if (event >= 0) {
        irqSet->argsz = sizeof buffer;
        irqSet->flags = action | VFIO_IRQ_SET_DATA_EVENTFD;
        std::memcpy(irqSet->data, &event, sizeof event);
    }
    return ioctl(m_file.get(), VFIO_DEVICE_SET_IRQS, irqSet) == 0;
}

int VfioDevice::interruptEvent(std::string &why)
{
    const std::lock_guard guard(m_lock);
    if (m_gone) {
        why = "the card is gone from the PCI bus (removed, or replaced by another)";
        return -1;
    }
    if (m_interruptEvent) {
        if (!setInterrupt(VFIO_IRQ_SET_ACTION_UNMASK, -1)) {
            why = "cannot unmask the interrupt (VFIO_DEVICE_SET_IRQS) in " + m_group->name() + ": "
                + std::strerror(errno);
            return -1;
        }
        return m_interruptEvent.get();
    }
    vfio_irq_info info = {};
    info.argsz = sizeof info;
    info.index = VFIO_PCI_INTX_IRQ_INDEX;
    if (ioctl(m_file.get(), VFIO_DEVICE_GET_IRQ_INFO, &info) != 0) {
        why = "cannot read the interrupt's kind (VFIO_DEVICE_GET_IRQ_INFO) in " + m_group->name()
            + ": " + std::strerror(errno);
        return -1;
    }
    if (info.count == 0) {
        why = "the card has no interrupt line (its interrupt pin is 0, or no line reaches it)";
        return -1;
    }
    FileDescriptor event(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!event) {
        why = std::string("cannot make an eventfd: ") + std::strerror(errno);
        return -1;
    }
    if (!setInterrupt(VFIO_IRQ_SET_ACTION_TRIGGER, event.get())) {
        why = "cannot connect the interrupt (VFIO_DEVICE_SET_IRQS) in " + m_group->name() + ": "
            + std::strerror(errno);
        return -1;
    }
    m_interruptEvent = std::move(event);
    return m_interruptEvent.get();
}

int VfioDevice::waitInterrupt(int timeoutMs, std::string &why)
{
    const int event = interruptEvent(why);
    if (event < 0)
        return -1;
    pollfd waiting = {event, POLLIN, 0};
    int ready = 0;
    do
        ready = poll(&waiting, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        why = std::string("cannot wait for the interrupt: ") + std::strerror(errno);
        return -1;
    }
    uint64_t count = 0;
    return ready > 0 && ::read(event, &count, sizeof count) == sizeof count && count > 0 ? 1 : 0;
}
