#include "cardchecks.h"

#include "chip.h"
#include "devicelink.h"
#include "groupnodeaccess.h"
#include "idfile.h"
#include "report.h"

#include <sys/stat.h>
#include <vector>

namespace {

std::string guide()
{
    return guideSection(kAccessSection);
}

std::string driverRefusal(const std::string &driver, BrokerRequest::Method method)
{
    if (method == BrokerRequest::Method::ResourceFile) {
        if (driver.empty())
            return {};
        return "is held by the driver " + driver
            + ", and the card broker hands out no card a driver holds, since the driver's "
              "registers would be written under it"
            + (driver == "vfio-pci" ? "; ask for it through VFIO" : "; unbind the driver first")
            + " (" + guide() + ")";
    }
    if (driver == "vfio-pci")
        return {};
    return std::string("is not bound to vfio-pci")
        + (driver.empty() ? "" : " (the driver " + driver + " holds it)")
        + ", and the card broker hands out a card's VFIO device only from vfio-pci ("
        + guideSection("Cards bound to vfio-pci") + ")";
}

std::string groupRefusal(const std::filesystem::path &deviceFolder)
{
    const std::string number = linkedName(deviceFolder / "iommu_group");
    if (number.empty())
        return "belongs to no IOMMU group: the kernel runs without an IOMMU, and VFIO reaches no "
               "card then ("
            + guideSection("Cards bound to vfio-pci") + ")";
    const std::vector<std::string> others = groupOutsiders(deviceFolder.filename().string(),
        deviceFolder / "iommu_group" / "devices", kPlxVendorId, kPlx9052DeviceId);
    if (others.empty())
        return {};
    std::string list;
    for (const std::string &other : others)
        list += (list.empty() ? "" : ", ") + other;
    const bool one = others.size() == 1;
    return "shares IOMMU group " + number + " with " + list
        + (one ? ", which is not a card" : ", which are not cards")
        + ", and the card broker hands out no card of a group that holds anything but cards and "
          "PCI bridges: put the card in a slot with an IOMMU group of its own, or take "
        + (one ? "that device" : "those devices") + " out (" + guide() + ")";
}

} // namespace

std::string membershipRefusal(
    const Peer &peer, const std::string &groupName, std::optional<gid_t> cardGroup)
{
    if (!cardGroup)
        return "the card broker hands cards to members of the group " + groupName
            + ", which does not exist: install the package, or make the group (" + guide() + ")";
    if (peer.isIn(*cardGroup))
        return {};
    return "the card broker hands cards to members of the group " + groupName + ", and "
        + peer.userText() + " was not one when it asked: sudo adduser $USER " + groupName
        + ", then log in anew (" + guide() + ")";
}

std::string deviceRefusal(const std::filesystem::path &deviceFolder, BrokerRequest::Method method)
{
    struct stat status;
    if (stat(deviceFolder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return "is no device on the bus (" + deviceFolder.native() + ")";
    int error = 0;
    const std::optional<uint16_t> vendor = readIdFile(deviceFolder / "vendor", error);
    const std::optional<uint16_t> device = readIdFile(deviceFolder / "device", error);
    if (vendor != kPlxVendorId || device != kPlx9052DeviceId)
        return "is " + idText(vendor) + ":" + idText(device) + ", not a PLX 9052 card ("
            + idText(static_cast<uint16_t>(kPlxVendorId)) + ":"
            + idText(static_cast<uint16_t>(kPlx9052DeviceId))
            + "), and the card broker hands out nothing else";
    if (std::string refusal = driverRefusal(driverOf(deviceFolder), method); !refusal.empty())
        return refusal;
    if (method == BrokerRequest::Method::Vfio)
        return groupRefusal(deviceFolder);
    return {};
}
