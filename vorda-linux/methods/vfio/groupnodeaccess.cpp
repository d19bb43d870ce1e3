#include "groupnodeaccess.h"

#include "chip.h"
#include "devicelink.h"
#include "idfile.h"
#include "report.h"
#include "textfile.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace {

constexpr const char *kCardGroup = "plxcard";

std::string attribute(const std::filesystem::path &file)
{
    std::string text;
    if (readTextFile(file, text) != 0)
        return {};
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

CardGroup CardGroup::ofThisProcess()
{
    CardGroup group;
    const struct group *entry = getgrnam(kCardGroup);
    if (!entry)
        return group;
    group.id = entry->gr_gid;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count)
        group.processIsMember = std::find(groups.begin(), groups.end(), *group.id) != groups.end();
    group.processIsMember = group.processIsMember || getegid() == *group.id;
    return group;
}

std::string refusedGroupNodeReason(const std::string &device, const std::filesystem::path &node,
    const std::filesystem::path &groupDevices, const CardGroup &cardGroup)
{
    const std::string guide = guideSection("Cards bound to vfio-pci");
    struct stat status;
    const bool givenToCards = cardGroup.id && stat(node.c_str(), &status) == 0
        && status.st_gid == *cardGroup.id && (status.st_mode & S_IRGRP)
        && (status.st_mode & S_IWGRP);
    if (givenToCards) {
        if (cardGroup.processIsMember)
            return "the node is open to the group plxcard, and this process is in it: something "
                   "else refuses it (an ACL on the node, or a security module; see the kernel's "
                   "log)";
        return "the node is open to the group plxcard, which this user is not in: become a member "
               "(sudo adduser $USER plxcard), then log in anew ("
            + guide + ")";
    }
    if (const std::vector<std::string> others
        = groupOutsiders(device, groupDevices, kPlxVendorId, kPlx9052DeviceId);
        !others.empty()) {
        std::string list;
        for (const std::string &other : others)
            list += (list.empty() ? "" : ", ") + other;
        const bool one = others.size() == 1;
        return "the udev rule withholds the node from the group plxcard, since the group also "
               "holds "
            + list + (one ? ", which is not a card" : ", which are not cards")
            + " and would be reached through the node too; put the card in a slot with an IOMMU "
              "group of its own, or take "
            + (one ? "that device" : "those devices") + " out (" + guide + ")";
    }
    if (!cardGroup.id)
        return "the group plxcard, which the udev rule gives the node to, does not exist: "
               "install the package, or make the group and the rules as the guide says ("
            + guide + ")";
    return "the udev rule has not given the node to the group plxcard: check that "
           "71-tarnwell-vfio.rules is installed and run sudo udevadm trigger "
           "--subsystem-match=vfio ("
        + guide + ")";
}

std::vector<std::string> groupOutsiders(const std::string &opened,
    const std::filesystem::path &groupDevices, int32_t cardVendor, int32_t cardDevice)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(groupDevices, error)) {
        const std::filesystem::path device = entry.path();
        if (device.filename() == opened)
            continue;
        if (attribute(device / "class").starts_with("0x0604"))
            continue;
        int idError = 0;
        const std::optional<uint16_t> vendor = readIdFile(device / "vendor", idError);
        const std::optional<uint16_t> id = readIdFile(device / "device", idError);
        if (vendor == cardVendor && id == cardDevice)
            continue;
        const std::string driver = driverOf(device);
        found.push_back(device.filename().string() + " (" + idText(vendor) + ":" + idText(id)
            + (driver.empty() ? std::string() : ", " + driver) + ")");
    }
    std::sort(found.begin(), found.end());
    return found;
}
