#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The kernel's named slots (/sys/bus/pci/slots) as one listing saw them: each
// slot's name and its `address` file's text, in the folder's order. Listed
// once, it names the slots of every card described from it.
class SlotListing
{
public:
    static SlotListing listNow(const std::filesystem::path &slotsFolder);

    // The first slot whose address is the device's "dddd:bb:dd"; the kernel
    // names slots for the device number, whatever the function.
    std::optional<std::string> slotOf(const std::string &address) const;

private:
    std::vector<std::pair<std::string, std::string>> m_slots; // name, address file's text
};
