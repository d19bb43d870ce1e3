#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Command {
    List,
    Read,
    Write,
    Dump,
    Compare,
    Test,
    Watch,
    Regs,
    Eeprom,
    Irq,
    Script,
    Restore,
    Help,
    Version
};

// The commands that an option applies to, one bit each; none: every command.
using CommandSet = uint32_t;
constexpr CommandSet commandBit(Command command)
{
    return CommandSet {1} << static_cast<unsigned>(command);
}
template<typename... Commands> constexpr CommandSet onlyFor(Commands... commands)
{
    return (commandBit(commands) | ...);
}

// A command as the command line gives it. Its operands are read from the
// synopsis: each word one operand, those in brackets optional, "..." as
// many more as given.
struct CommandRow
{
    Command command;
    std::string_view name;
    std::string_view operands; // "CARD OFFSET [COUNT]"
    std::string_view help;
};

std::span<const CommandRow> commandTable();
const CommandRow *findCommand(std::string_view name);
const CommandRow &commandRow(Command command);

// The operands' names in the synopsis, in order, without brackets and dots:
// "CARD [FIRST LAST]" gives CARD, FIRST, LAST.
std::vector<std::string_view> operandNames(std::string_view operands);
// Whether the synopsis takes that many operands: a bracketed group is given
// whole or not at all, "..." repeats the last word.
bool takesOperands(std::string_view operands, std::size_t count);

// "list, read, write": the commands of the set in the table's order; every
// command for an empty set.
std::string commandNames(CommandSet set = 0);

struct Invocation;

// What an option's or an operand's value is: none (a flag), a number checked
// against its range, or a text that its setter reads itself, of hexadecimal
// numbers (IDs, an address) or not (a name, a file).
enum class OptionValue { None, Hex, Decimal, HexText, Text };

// An operand that commands take, by its name in the synopsis: the base its
// number is written in, for the one place of --help that tells the bases,
// and how it is read into the invocation.
struct OperandRow
{
    std::string_view name;
    OptionValue value;
    // Reads and stores the operand; gives what is wrong with it, or nothing.
    std::string (*set)(Invocation &invocation, std::string_view text);
};
std::span<const OperandRow> operandTable();
const OperandRow *findOperand(std::string_view name);
