#pragma once

#include "chip.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class Command { List, Read, Write, Dump, Test, Watch, Help, Version };

// The command line, read and checked as far as it can be before the card
// library is asked anything: the options, the number of operands, and each
// number against the limits that hold for every card.
struct Invocation
{
    Command command = Command::Help;
    bool json = false;
    bool verify = false;
    bool yes = false;
    int region = kRegisterRegion;
    uint32_t intervalMs = 200;
    std::optional<uint64_t> watchCount; // lines to print; none: until interrupted
    uint32_t seed = 1;
    // Boards whose serial EEPROM gives the bridge IDs of their own.
    int32_t vendorId = kPlxVendorId;
    int32_t deviceId = kPlx9052DeviceId;

    uint32_t card = 0;
    std::optional<uint64_t> first; // read, write, watch: the offset; dump, test: the first word
    std::optional<uint64_t> last; // dump, test: the last word
    uint64_t count = 1; // read: how many words
    std::vector<uint16_t> values; // write
};

struct ParsedArguments
{
    std::optional<Invocation> invocation;
    std::string error; // when there is none: what is wrong, naming the argument
};

// arguments without the program's name. Options may stand anywhere, "--"
// ends them.
ParsedArguments parseArguments(const std::vector<std::string> &arguments);

// The offsets that the request reaches, checked against what the card tells:
// the card count and the region's size in bytes (none: the library does not
// say, and the window's range 0 to FE holds).
struct Reach
{
    uint64_t first = 0;
    uint64_t last = 0; // the last word's offset
};

struct CheckedReach
{
    std::optional<Reach> reach;
    std::string error;
};

std::string checkCard(uint32_t card, int cardCount);
CheckedReach checkReach(const Invocation &invocation, std::optional<uint64_t> regionSize);

// The usage text that --help prints and a usage error points to.
extern const char *const kUsage;
