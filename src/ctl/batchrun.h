#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a check (test, dump, and any command that can run over a batch of
// cards) found on one card, as the closing table, the report and the JSON
// summary tell it.
struct CardVerdict
{
    int card = 0;
    std::string address; // empty where the library does not tell
    std::string slot;
    std::string subsystem;
    std::string check; // the command: "test", "dump"
    std::string verdict; // "pass", "fail", "error", "interrupted"
    uint64_t faults = 0;
    double seconds = 0;
    // What went wrong, a line each, for the report's failure text.
    std::vector<std::string> details;

    bool passed() const { return verdict == "pass"; }
};

struct BatchRun
{
    std::string timestamp; // when it started, "2027-01-05T03:00:00.000Z"
    std::vector<CardVerdict> cards;

    bool passed() const;
    double seconds() const;
};

// The table that closes a batch for people: a header, a row per card and a
// line of totals; every text from the library escaped.
std::vector<std::string> closingTable(const BatchRun &run);

// The run as JUnit XML, as CI dashboards read it: one test suite per check,
// one test case per card and check, a failure or error element for each that
// did not pass.
std::string junitReport(const BatchRun &run);
