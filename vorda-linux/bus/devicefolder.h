#pragma once

#include <filesystem>

// The folder that stands for the kernel's /sys/bus/pci/devices.
// VORDA_SYSFS_ROOT names another, a captured or built tree. A process with
// raised privileges (root, or setuid, setgid or file capabilities) takes it
// only when no user but root can change the tree (trustedtree.h): else it
// says why on stderr, once for each value, and takes the real folder, so
// that no user's tree can lead it to read or write a file they may not.
std::filesystem::path deviceFolder();
