#pragma once

#include "brokerrequest.h"
#include "peer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// The guide's section that every refusal points to.
inline constexpr const char *kAccessSection = "Access to the cards";

// Why the peer may not be handed a card, or "" when it may: it must be in
// the card group (groupName, cardGroup nothing when no such group exists).
std::string membershipRefusal(
    const Peer &peer, const std::string &groupName, std::optional<gid_t> cardGroup);

// Why the device at deviceFolder may not be handed over by method, as it is
// now, or "" when it may: it must be a PLX 9052 card; for its resource file
// no driver may hold it, for VFIO vfio-pci must, and its IOMMU group may hold
// nothing but cards and PCI bridges.
std::string deviceRefusal(const std::filesystem::path &deviceFolder, BrokerRequest::Method method);
