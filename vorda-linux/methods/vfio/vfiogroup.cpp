#include "vfiogroup.h"

#include "devicelink.h"
#include "groupnodeaccess.h"
#include "report.h"
#include "sharedtable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/vfio.h>
#include <sys/ioctl.h>
#include <system_error>

namespace {

// The groups this process has open, by node path.
SharedTable<std::string, VfioGroup> &openGroups()
{
    static SharedTable<std::string, VfioGroup> table;
    return table;
}

// The devices of the group that are bound to a driver other than vfio-pci,
// as "0000:01:02.0 (nvme)", for the reason of a group that is not viable.
std::string blockingDevices(const std::filesystem::path &groupDevices)
{
    std::string list;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(groupDevices, error)) {
        const std::string driver = driverOf(entry.path());
        if (driver.empty() || driver == "vfio-pci")
            continue;
        if (!list.empty())
            list += ", ";
        list += entry.path().filename().string() + " (" + driver + ")";
    }
    return list;
}

} // namespace

std::string iommuAdvice()
{
    return "turn on VT-d (Intel) or AMD-Vi (AMD) in the firmware setup and boot Intel machines "
           "with intel_iommu=on ("
        + guideSection("Cards bound to vfio-pci") + ")";
}

std::shared_ptr<VfioGroup> VfioGroup::join(
    const std::filesystem::path &deviceFolder, const std::filesystem::path &vfioFolder)
{
    const std::string device = deviceFolder.filename().string();
    const std::string number = linkedName(deviceFolder / "iommu_group");
    if (number.empty()) {
        report(device,
            std::string("is bound to vfio-pci but belongs to no IOMMU group: the kernel runs "
                        "without an IOMMU; ")
                + iommuAdvice());
        return nullptr;
    }
    const std::string node = (vfioFolder / number).native();
    const std::string name = "IOMMU group " + number + " (" + node + ")";
    if (std::shared_ptr<VfioGroup> group = openGroups().find(node))
        return group;

    const std::filesystem::path containerNode = vfioFolder / "vfio";
    FileDescriptor container = FileDescriptor::open(containerNode, O_RDWR);
    if (!container) {
        reportSystemError(device, "cannot open", containerNode, errno);
        return nullptr;
    }
    const int version = ioctl(container.get(), VFIO_GET_API_VERSION);
    if (version < 0) {
        report(device,
            containerNode.native()
                + " is not a VFIO container (VFIO_GET_API_VERSION: " + std::strerror(errno) + ")");
        return nullptr;
    }
    if (version != VFIO_API_VERSION) {
        report(device,
            containerNode.native() + " speaks VFIO API version " + std::to_string(version)
                + ", this library version " + std::to_string(VFIO_API_VERSION)
                + " alone: the kernel's VFIO is of another generation than the library; use a "
                  "Tarnwell built for this kernel");
        return nullptr;
    }
    if (ioctl(container.get(), VFIO_CHECK_EXTENSION, VFIO_TYPE1v2_IOMMU) <= 0) {
        report(device,
            containerNode.native() + " offers no type 1 IOMMU for " + name
                + ": the kernel has no IOMMU driver at work; " + iommuAdvice());
        return nullptr;
    }

    FileDescriptor group = FileDescriptor::open(node, O_RDWR);
    if (!group) {
        const int error = errno;
        if (error == EBUSY)
            report(device,
                "cannot open " + name + ": " + std::strerror(error)
                    + ": another program holds the group (another Tarnwell, or a virtual machine "
                      "the card is given to); close it first");
        else if (error == EACCES)
            report(device,
                "cannot open " + name + ": " + std::strerror(error) + ": "
                    + refusedGroupNodeReason(device, node, deviceFolder / "iommu_group" / "devices",
                        CardGroup::ofThisProcess()));
        else
            reportSystemError(device, "cannot open", node, error);
        return nullptr;
    }

    vfio_group_status status = {};
    status.argsz = sizeof status;
    if (ioctl(group.get(), VFIO_GROUP_GET_STATUS, &status) != 0) {
        reportSystemError(device, "cannot read the status of", node, errno);
        return nullptr;
    }
    if (!(status.flags & VFIO_GROUP_FLAGS_VIABLE)) {
        const std::string blocking = blockingDevices(deviceFolder / "iommu_group" / "devices");
        report(device,
            name + " is not viable, another driver holds a device of it"
                + (blocking.empty() ? std::string() : ": " + blocking)
                + "; bind every device of the group to vfio-pci or unbind it ("
                + guideSection("Cards bound to vfio-pci") + ")");
        return nullptr;
    }

    const int containerDescriptor = container.get();
    if (ioctl(group.get(), VFIO_GROUP_SET_CONTAINER, &containerDescriptor) != 0) {
        reportSystemError(device, "cannot set a container for", node, errno);
        return nullptr;
    }
    if (ioctl(container.get(), VFIO_SET_IOMMU, VFIO_TYPE1v2_IOMMU) != 0) {
        const int error = errno;
        if (error == EPERM)
            report(device,
                "cannot use the IOMMU for " + name + ": " + std::strerror(error)
                    + ": the IOMMU does not remap interrupts; turn on interrupt remapping in the "
                      "firmware setup (part of VT-d / AMD-Vi), or, accepting that a card could "
                      "then fake interrupts, load vfio_iommu_type1 with "
                      "allow_unsafe_interrupts=1");
        else
            reportSystemError(device, "cannot set the IOMMU of", node, error);
        return nullptr;
    }

    std::shared_ptr<VfioGroup> opened(new VfioGroup(name, std::move(container), std::move(group)));
    openGroups().add(node, opened);
    return opened;
}

FileDescriptor VfioGroup::openDevice(const std::string &device) const
{
    return FileDescriptor(ioctl(m_group.get(), VFIO_GROUP_GET_DEVICE_FD, device.c_str()));
}
