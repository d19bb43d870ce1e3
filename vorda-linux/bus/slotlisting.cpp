#include "slotlisting.h"

#include "textfile.h"

#include <system_error>

SlotListing SlotListing::listNow(const std::filesystem::path &slotsFolder)
{
    SlotListing listing;
    std::error_code error;
    std::filesystem::directory_iterator entries(slotsFolder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string text;
        if (readTextFile(entries->path() / "address", text) == 0)
            listing.m_slots.emplace_back(entries->path().filename().string(), std::move(text));
    }
    return listing;
}

std::optional<std::string> SlotListing::slotOf(const std::string &address) const
{
    const std::size_t dot = address.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const std::string device = address.substr(0, dot);
    for (const auto &[name, text] : m_slots)
        if (text == device || text == device + "\n")
            return name;
    return std::nullopt;
}
