#pragma once

#include "accessmethod.h"

#include <filesystem>

// The kernel's VFIO nodes: the container node `vfio` and one node per IOMMU
// group.
inline const std::filesystem::path kVfioNodes = "/dev/vfio";

// A card bound to vfio-pci belongs to VFIO, which gives it to one program at
// a time and works under kernel lockdown: it is reached through the nodes in
// nodeFolder. VFIO turns the device's decoding on itself. A card whose VFIO
// container node is missing (a tree standing in for sysfs) is not taken. A
// card set for vfio-pci (driver_override) that no driver holds is taken and
// fails to open, saying why vfio-pci could not take it: it was meant for
// VFIO, so it is not quietly reached through its resource files instead.
AccessMethod vfioMethod(const std::filesystem::path &nodeFolder = kVfioNodes);
