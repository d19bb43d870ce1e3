#pragma once

#include "card.h"
#include "decodingshares.h"

#include <filesystem>
#include <memory>

// How a card is reached. A card bound to vfio-pci belongs to VFIO, which
// gives it to one program at a time and works under kernel lockdown: it is
// reached through the nodes in vfioFolder (/dev/vfio). Any other card, and
// one whose VFIO container node is missing (a tree standing in for sysfs),
// is reached through its sysfs resource files.
enum class AccessMethod { ResourceFiles, Vfio };

AccessMethod accessMethodFor(
    const std::filesystem::path &deviceFolder, const std::filesystem::path &vfioFolder);

// Opens the card by the method that accessMethodFor chooses.
std::unique_ptr<Card> openCard(const std::filesystem::path &deviceFolder,
    const std::filesystem::path &vfioFolder, DecodingShares &shares);
