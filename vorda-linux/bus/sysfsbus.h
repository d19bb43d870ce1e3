#pragma once

#include "pciaddress.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct PciDeviceEntry
{
    PciAddress address;
    std::string name; // the entry's name, "0000:03:00.0"
    std::filesystem::path folder; // the entry itself
};

// The kernel's folder of PCI devices (/sys/bus/pci/devices), or a tree
// laid out like it.
class SysfsBus
{
public:
    explicit SysfsBus(std::filesystem::path deviceFolder)
        : m_folder(std::move(deviceFolder))
    { }

    // The devices whose vendor and device files hold these IDs, in address
    // order. Entries that are not PCI addresses are skipped; a folder that
    // cannot be read gives none, with the reason on stderr.
    std::vector<PciDeviceEntry> devices(int32_t vendorId, int32_t deviceId) const;

    const std::filesystem::path &folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};
