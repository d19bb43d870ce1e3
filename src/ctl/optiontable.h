#pragma once

#include "commandtable.h"
#include "invocation.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// One option of tarnwellctl: the parser, --help, the bash completion (through
// --help) and the manual page's option list are all made from, or checked
// against, these rows. Each option may be given once.
struct OptionRow
{
    std::string_view name; // "--region"
    char shortName; // 'd' for -d; 0: none
    std::string_view valueName; // "N"; empty for a flag
    OptionValue value;
    uint64_t lowest;
    uint64_t highest;
    CommandSet appliesTo; // 0: every command
    std::string_view help;
    // Stores the value; gives what is wrong with it, or nothing. number holds
    // the checked number of a numeric row.
    std::string (*set)(Invocation &invocation, std::string_view text, uint64_t number);
    // The operands of the synopsis that the option takes the place of:
    // "CARD" where it names the card, "OFFSET VALUE..." where a file holds
    // the words.
    std::string_view replaces = {};
};

std::span<const OptionRow> optionTable();
// The row for "--region" or "-d"; nullptr when there is none.
const OptionRow *findOption(std::string_view name);
bool optionApplies(const OptionRow &option, Command command);
