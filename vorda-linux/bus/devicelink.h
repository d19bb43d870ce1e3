#pragma once

#include <filesystem>
#include <string>

// The name of what a sysfs link leads to: "vfio-pci" for a device's
// `driver`, the group's number for its `iommu_group`. Empty when there is
// no such link.
std::string linkedName(const std::filesystem::path &link);

// The driver bound to the device whose sysfs folder is given, or empty.
std::string driverOf(const std::filesystem::path &deviceFolder);
