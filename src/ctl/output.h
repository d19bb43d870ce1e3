#pragma once

#include "jsonline.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Where a command's results go: lines for people, or with --json one object
// a line, each with the card, its address, the region and the time. Reasons
// for failed accesses go to stderr for people, each different one once.
class Output
{
public:
    Output(bool json, std::FILE *out, std::FILE *err)
        : m_json(json)
        , m_out(out)
        , m_err(err)
    { }

    bool json() const { return m_json; }
    void setCard(int card, std::string address, int region);

    // A line for the card with the common fields filled in.
    JsonLine cardLine() const;
    // "card 0 at 0000:03:00.0", as a person reads which card it was.
    std::string cardText() const;
    void print(const std::string &line);
    // Whether standard output went away (a closed pipe: "| head -1"); then
    // nothing more is printed, and the commands that only read stop.
    bool lost() const { return m_lost; }
    uint64_t linesPrinted() const { return m_lines; }
    // How many words a write wrote, for the line that says so when the
    // output was lost on the way.
    void wordsWritten(uint64_t words) { m_written = words; }
    std::optional<uint64_t> written() const { return m_written; }
    void print(const JsonLine &line) { print(line.str()); }
    // Every reason once on stderr, whatever the output's form.
    void reasonOnce(const std::string &reason);
    // A word read at an offset: a failure's reason once on stderr, and with
    // --json the word's line (its value, or the reason). Gives whether that
    // line went out, so that a command prints its own form only for people.
    bool wordRead(uint64_t offset, const std::optional<uint32_t> &word, const std::string &reason);
    std::FILE *errors() const { return m_err; }

    // What a check found on a card, for a batch's table and report.
    struct Verdict
    {
        std::string verdict; // "pass", "fail", "error", "interrupted"
        uint64_t faults = 0;
        std::vector<std::string> details;
    };
    // A batch starts on a card: verdicts and reasons from here on are its.
    void expectVerdict();
    // A check tells what it found; one that tells nothing is judged by its
    // exit status.
    void verdict(std::string verdict, uint64_t faults, std::vector<std::string> details);
    // The card's verdict, the reasons told on it among its details.
    Verdict takeVerdict(int status);

private:
    bool m_json;
    std::FILE *m_out;
    std::FILE *m_err;
    int m_card = -1;
    std::string m_address;
    int m_region = 3;
    std::set<std::string> m_reasonsTold;
    std::optional<Verdict> m_verdict;
    bool m_lost = false;
    uint64_t m_lines = 0;
    std::optional<uint64_t> m_written;
    std::vector<std::string> m_cardReasons;
};

// A usage error: the message, a pointer to --help, and exit status 2.
inline constexpr int kUsageStatus = 2;
int usageError(std::FILE *err, const std::string &message);

// The time now as "2026-12-25T23:05:00.123Z".
std::string timestampNow();
