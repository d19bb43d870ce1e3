// A card's RAM kept in a file on the host: read in when the server starts and written back when
// its client goes, so that a test on the host sees what the guest left in it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardserver {

// Throws std::runtime_error naming the file and the reason.
std::vector<uint8_t> loadRam(const std::string &path);
// Replaces the file whole: written beside it, then renamed over it.
void saveRam(const std::string &path, const std::vector<uint8_t> &ram);

} // namespace cardserver
