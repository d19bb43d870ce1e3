#include "devicefolder.h"

#include "report.h"
#include "trustedtree.h"

#include <cstdlib>
#include <string>
#include <sys/auxv.h>
#include <unistd.h>

std::filesystem::path deviceFolder()
{
    const std::filesystem::path sysfs = "/sys/bus/pci/devices";
    const char *root = std::getenv("VORDA_SYSFS_ROOT");
    if (!root || !*root)
        return sysfs;
    const bool asRoot = geteuid() == 0;
    if (!asRoot && getauxval(AT_SECURE) == 0)
        return root;
    const std::string reason = untrustedReason(root);
    if (reason.empty())
        return root;
    static std::string refused;
    if (refused != root) {
        refused = root;
        report({},
            std::string("VORDA_SYSFS_ROOT ") + root + " is not used "
                + (asRoot ? "as root" : "with raised privileges")
                + " (only a tree no other user can change is): " + reason + "; using "
                + sysfs.native());
    }
    return sysfs;
}
