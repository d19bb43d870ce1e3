#include "lockdown.h"

#include "textfile.h"

bool kernelLockedDown(const std::filesystem::path &lockdownFile)
{
    std::string text;
    return readTextFile(lockdownFile, text) == 0 && text.find('[') != std::string::npos
        && text.find("[none]") == std::string::npos;
}

std::string lockdownReason()
{
    return "kernel lockdown (Secure Boot) forbids it; bind the card to vfio-pci to reach it (see "
           "README, \"Cards bound to vfio-pci\")";
}
