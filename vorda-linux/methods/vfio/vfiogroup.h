#pragma once

#include "filedescriptor.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// What to do on a machine whose kernel runs without an IOMMU.
std::string iommuAdvice();

// An IOMMU group reached through VFIO: its node /dev/vfio/N, set into a
// container of its own with the type 1 IOMMU. The kernel lets one open of a
// group node stand at a time, so every card of one group in this process
// shares one VfioGroup: opened with the first card, closed with the last.
class VfioGroup
{
public:
    // The group of the device whose sysfs folder is given, opened through the
    // nodes in vfioFolder unless this process has it open already. Nothing,
    // after one line on stderr naming the device, the group and the reason
    // (not viable: which devices and drivers stop it; held by another
    // program; no IOMMU or no interrupt remapping: what to do).
    static std::shared_ptr<VfioGroup> join(
        const std::filesystem::path &deviceFolder, const std::filesystem::path &vfioFolder);

    VfioGroup(const VfioGroup &) = delete;
    VfioGroup &operator=(const VfioGroup &) = delete;

    // The device's own descriptor, by its PCI address. Empty on failure, with
    // errno telling why.
    FileDescriptor openDevice(const std::string &device) const;

    // "IOMMU group N (/dev/vfio/N)", for reasons.
    const std::string &name() const { return m_name; }

private:
    VfioGroup(std::string name, FileDescriptor container, FileDescriptor group)
        : m_name(std::move(name))
        , m_container(std::move(container))
        , m_group(std::move(group))
    { }

    std::string m_name;
    // Declared first so that the group leaves the container before it closes.
    FileDescriptor m_container;
    FileDescriptor m_group;
};
