#pragma once

#include "cardchoice.h"
#include "chip.h"
#include "commandtable.h"
#include "offsetranges.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line, read and checked as far as it can be before the card
// library is asked anything: the options, the number of operands, and each
// number against the limits that hold for every card.
struct Invocation
{
    Command command = Command::List;
    // --help: the command whose usage is asked for; none: the whole usage.
    std::optional<Command> helpOn;
    bool json = false;
    bool verify = false;
    bool yes = false;
    bool verbose = false;
    std::optional<std::string> reportFile; // --report: the run as JUnit XML
    std::optional<std::string> outputFile; // dump --output: the words into a file
    std::optional<OffsetRanges> ignore; // compare --ignore
    std::optional<std::string> scriptFile; // script: none or "-" for standard input
    int region = kRegisterRegion;
    uint32_t intervalMs = 200;
    std::optional<uint64_t> watchCount; // samples to take; none: until interrupted
    uint32_t seed = 1;
    std::optional<std::string> backup; // test: where the window's contents are kept
    std::string journal; // restore: the journal to put back
    uint32_t passes = 1; // test: rounds of every pass
    std::optional<uint64_t> durationSeconds; // test: rounds until this is spent
    // Boards whose serial EEPROM gives the bridge IDs of their own.
    int32_t vendorId = kPlxVendorId;
    int32_t deviceId = kPlx9052DeviceId;

    CardChoice cards;
    std::optional<uint64_t> first; // read, write, watch: the offset; dump, test: the first word
    std::optional<uint64_t> last; // dump, test: the last word
    uint64_t count = 1; // read: how many words
    std::string action; // eeprom: read, verify, write or reload
    std::string file; // eeprom: the image's file; compare FILE, write --from FILE: the words
    bool force = false; // eeprom write: an image of other IDs too
    uint32_t timeoutMs = 2000; // irq: the wait for each input

    // Whether the words come from a file that dump --output wrote.
    bool takesWordFile() const
    {
        return (command == Command::Compare || command == Command::Write) && !file.empty();
    }
    // write: each word, and with VALUE:MASK the bits of it to change
    struct Value
    {
        uint32_t value = 0;
        std::optional<uint32_t> mask;
    };
    std::vector<Value> values;
    int width = 2; // -w: bytes a word
    bool dryRun = false; // write: say what would be written, open nothing
};
