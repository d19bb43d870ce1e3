#pragma once

#include "invocation.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct OptionRow;

struct ParsedArguments
{
    std::optional<Invocation> invocation;
    std::string error; // when there is none: what is wrong, naming the argument
    std::vector<const OptionRow *> given; // the options the command line gave
};

// arguments without the program's name, read through the option and command
// tables. Options may stand anywhere, "--" ends them; a word that starts with
// "-" and a digit is an operand, so that "-2" is told as a number. A
// script's lines start from the script's own invocation and may not give its
// options again.
ParsedArguments parseArguments(const std::vector<std::string> &arguments,
    const Invocation &defaults = {}, const std::vector<const OptionRow *> &alreadyGiven = {});

// The offsets that the request reaches, checked against what the card tells:
// the region's size in bytes (none: the library does not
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

CheckedReach checkReach(const Invocation &invocation, std::optional<uint64_t> regionSize);
