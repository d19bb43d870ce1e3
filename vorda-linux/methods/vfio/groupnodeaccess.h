#pragma once

#include <sys/types.h>

#include <cstdint>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Who the group plxcard is, and whether this process is in it.
struct CardGroup
{
    std::optional<gid_t> id; // nothing when the group does not exist
    bool processIsMember = false;

    // The system's group plxcard and this process's groups.
    static CardGroup ofThisProcess();
};

// Why a VFIO group node refused this process (EACCES), in what the user can
// act on. The udev rule gives a node to plxcard only while every device of
// its IOMMU group, PCI bridges aside, is a card: a node left to root is
// withheld, and the other devices in groupDevices (the group's `devices`
// folder) that are not cards say why; device is the one being opened. A node
// given to plxcard wants membership.
std::string refusedGroupNodeReason(const std::string &device, const std::filesystem::path &node,
    const std::filesystem::path &groupDevices, const CardGroup &cardGroup);

// The devices of an IOMMU group (its `devices` folder) besides opened that
// are neither cards (cardVendor:cardDevice) nor PCI bridges, each as
// "0000:00:04.0 (8086:100e, e1000)", sorted: what a node of the group would
// reach besides the cards.
std::vector<std::string> groupOutsiders(const std::string &opened,
    const std::filesystem::path &groupDevices, int32_t cardVendor, int32_t cardDevice);
