#include "output.h"

#include "numbers.h"
#include "shown.h"

#include <ctime>

void Output::setCard(int card, std::string address, int region)
{
    m_card = card;
    m_address = std::move(address);
    m_region = region;
}

JsonLine Output::cardLine() const
{
    JsonLine line;
    line.number("card", m_card);
    if (m_address.empty())
        line.null("address");
    else
        line.text("address", m_address);
    line.number("region", m_region);
    line.text("time", timestampNow());
    return line;
}

std::string Output::cardText() const
{
    return "card " + hexText(static_cast<uint32_t>(m_card))
        + (m_address.empty() ? "" : " at " + shown(m_address));
}

void Output::print(const std::string &line)
{
    if (m_lost)
        return;
    std::fputs(line.c_str(), m_out);
    std::fputc('\n', m_out);
    // A script or a test log reading a pipe sees each line as it comes.
    if (std::fflush(m_out) != 0 || std::ferror(m_out)) {
        m_lost = true;
        return;
    }
    ++m_lines;
}

void Output::reasonOnce(const std::string &reason)
{
    if (m_reasonsTold.insert(reason).second) {
        std::fprintf(m_err, "tarnwellctl: %s\n", reason.c_str());
        m_cardReasons.push_back(reason);
    }
}

void Output::expectVerdict()
{
    m_verdict.reset();
    m_cardReasons.clear();
    m_reasonsTold.clear();
}

void Output::verdict(std::string verdict, uint64_t faults, std::vector<std::string> details)
{
    m_verdict = Verdict {std::move(verdict), faults, std::move(details)};
}

Output::Verdict Output::takeVerdict(int status)
{
    Verdict taken = m_verdict.value_or(Verdict {status == 0 ? "pass" : "error", 0, {}});
    taken.details.insert(taken.details.begin(), m_cardReasons.begin(), m_cardReasons.end());
    m_verdict.reset();
    m_cardReasons.clear();
    return taken;
}

int usageError(std::FILE *err, const std::string &message)
{
    std::fprintf(err, "tarnwellctl: %s\nTry 'tarnwellctl --help' for more.\n", message.c_str());
    return kUsageStatus;
}

bool Output::wordRead(
    uint64_t offset, const std::optional<uint32_t> &word, const std::string &reason)
{
    if (!word)
        reasonOnce(reason);
    if (!m_json)
        return false;
    JsonLine line = cardLine();
    line.number("offset", static_cast<int64_t>(offset));
    if (word)
        line.number("value", *word);
    else
        line.text("reason", reason);
    print(line);
    return true;
}

std::string timestampNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc {};
    gmtime_r(&now.tv_sec, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03ldZ", now.tv_nsec / 1000000);
    return text;
}
