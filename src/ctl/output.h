#pragma once

#include "jsonline.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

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
    void print(const std::string &line);
    void print(const JsonLine &line) { print(line.str()); }
    // Every reason once on stderr, whatever the output's form.
    void reasonOnce(const std::string &reason);
    // A word read at an offset: a failure's reason once on stderr, and with
    // --json the word's line (its value, or the reason). Gives whether that
    // line went out, so that a command prints its own form only for people.
    bool wordRead(uint64_t offset, const std::optional<uint16_t> &word, const std::string &reason);
    std::FILE *errors() const { return m_err; }

private:
    bool m_json;
    std::FILE *m_out;
    std::FILE *m_err;
    int m_card = -1;
    std::string m_address;
    int m_region = 3;
    std::set<std::string> m_reasonsTold;
};

// The time now as "2026-12-25T23:05:00.123Z".
std::string timestampNow();
