#pragma once

#include "brokerrequest.h"
#include "decodingenable.h"
#include "deviceidentity.h"
#include "filedescriptor.h"
#include "vfiogroup.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// What the broker holds for one session: the device, by its `config` file;
// the decoding it turned on, given back as it found it when the grant goes
// (the enable count and the command register's bits);
// for VFIO, the card's IOMMU group in its container, shared by the sessions
// of the group's cards, which the handed device descriptor keeps alive in
// the client on its own.
struct CardGrant
{
    std::optional<DeviceIdentity> identity;
    std::optional<DecodingEnable> decoding;
    std::shared_ptr<VfioGroup> group;
    // What the client is handed: region 3's resource file or the VFIO
    // device, closed here once it has been sent.
    FileDescriptor handed;
};

struct GrantResult
{
    std::optional<CardGrant> grant;
    std::string refusal; // when grant is empty: why, as the library words it
};

// Opens what the client is to be handed, for a device that passed the
// checks: the device's region 3 resource file with decoding turned on where
// it is off, or its VFIO device through the nodes in vfioFolder.
GrantResult grantCard(const std::filesystem::path &deviceFolder, BrokerRequest::Method method,
    const std::filesystem::path &vfioFolder);
