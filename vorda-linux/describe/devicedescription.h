#pragma once

#include "accessmethod.h"
#include "slotlisting.h"

#include <filesystem>
#include <span>
#include <string>

// What tells the device in deviceFolder from the others, as plx9052.h lays
// out PLX9052_DescribeCard's text, read from its sysfs files alone: its
// address, its slot in slots (/sys/bus/pci/slots as listed), subsystem
// IDs, revision, the access method of methods that would open it, its BARs,
// its driver and the kinds of decoding its command register has on. Opens
// no BAR and writes nothing; a field whose file cannot be read is left out.
std::string describeDevice(const std::filesystem::path &deviceFolder, const SlotListing &slots,
    std::span<const AccessMethod> methods);
