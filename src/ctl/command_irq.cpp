#include "bridgecommands.h"

#include "cardport.h"
#include "decodedregister.h"
#include "interruptregister.h"
#include "numbers.h"

using namespace plx9052;

namespace {

// How long a cleared interrupt may still be on its way.
constexpr int32_t kSettleMs = 100;
// Rounds after a clear: two for interrupts raised before it, one more to judge.
constexpr int kClearRounds = 3;
// INTCSR's bits that a write sets; the status bits are read-only.
constexpr uint32_t kWritable = intcsr::kLint1Enable | intcsr::kLint1ActiveHigh
    | intcsr::kLint2Enable | intcsr::kLint2ActiveHigh | intcsr::kPciEnable | intcsr::kSoftware
    | intcsr::kLint1Edge | intcsr::kLint2Edge | intcsr::kIsaMode;

enum class Seen { Came, None, Stuck, Failed };

const char *seenName(Seen seen)
{
    switch (seen) {
    case Seen::Came:
        return "seen";
    case Seen::None:
        return "none";
    case Seen::Stuck:
        return "stuck";
    case Seen::Failed:
        return "error";
    }
    return "error";
}

class IrqCheck
{
public:
    IrqCheck(CardSession &card, CardPort &port, Output &output, int32_t timeoutMs)
        : m_card(card)
        , m_port(port)
        , m_output(output)
        , m_timeoutMs(timeoutMs)
    { }

    bool setIntcsr(uint32_t value)
    {
        if (m_port.write16(INTCSR, static_cast<uint16_t>(value)))
            return true;
        m_output.reasonOnce("writing INTCSR: " + m_port.reason());
        return false;
    }

    // 1, 0, or -1 after the reason is told.
    int wait(int32_t ms)
    {
        const int16_t seen = m_card.waitInterrupt(ms);
        if (seen < 0)
            m_output.reasonOnce("waiting for the interrupt: " + m_card.reason());
        return seen;
    }

    // Every source off, INTA# must fall. Interrupts raised before the clear
    // may still come: one already counted, and one that a virtual machine's
    // end of interrupt, sent on a register access ahead of the clear, raised
    // anew and holds until the next access. Each round reads INTCSR first, an
    // access that comes after the clear, so only a line the card holds with
    // its sources off interrupts in every round.
    Seen cleared(uint32_t clearBits)
    {
        if (!setIntcsr(clearBits))
            return Seen::Failed;
        for (int round = 0; round < kClearRounds; ++round) {
            if (!m_port.read16(INTCSR)) {
                m_output.reasonOnce("reading INTCSR: " + m_port.reason());
                return Seen::Failed;
            }
            const int seen = wait(kSettleMs);
            if (seen < 0)
                return Seen::Failed;
            if (seen == 0)
                return Seen::None;
        }
        return Seen::Stuck;
    }

    Seen source(uint32_t value, uint32_t clearBits, int32_t timeoutMs)
    {
        if (!setIntcsr(value))
            return Seen::Failed;
        const int seen = wait(timeoutMs);
        if (seen < 0)
            return Seen::Failed;
        const Seen after = cleared(clearBits);
        if (after != Seen::None)
            return after;
        return seen == 1 ? Seen::Came : Seen::None;
    }

    int32_t timeoutMs() const { return m_timeoutMs; }

private:
    CardSession &m_card;
    CardPort &m_port;
    Output &m_output;
    int32_t m_timeoutMs;
};

void report(Output &output, const std::string &check, Seen seen, const std::string &text,
    std::optional<bool> status = std::nullopt)
{
    if (output.json()) {
        JsonLine line = output.cardLine();
        line.text("check", check).text("result", seenName(seen));
        if (status)
            line.boolean("status", *status);
        line.text("text", text);
        output.print(line);
    } else {
        output.print(check + ": " + text);
    }
}

const char *const kStuckText
    = "STUCK: INTA# stays asserted with every source in INTCSR off; the card holds the "
      "interrupt line, and a driver on it would see one interrupt after another";

void asFound(Output &output, uint32_t found)
{
    const Interrupts interrupts = readInterrupts(found);
    std::string text = "INTCSR " + hexText(found & 0xFFFF, 4) + ": "
        + meaningLine(decodeInterrupts("INTCSR", INTCSR, found));
    if (!interrupts.pciEnabled)
        text += "; as found the PCI interrupt is DISABLED (bit 6), so the card does not "
                "interrupt the host; the checks enable it for their time";
    else if (!interrupts.inputs[0].enabled && !interrupts.inputs[1].enabled)
        text += "; as found both local inputs are DISABLED, so only a software interrupt "
                "reaches the host";
    if (output.json()) {
        JsonLine line = output.cardLine();
        line.text("check", "as found").number("intcsr", found & 0xFFFF).text("text", text);
        output.print(line);
    } else {
        output.print("as found: " + text);
    }
}

} // namespace

int runIrq(const Invocation &invocation, CardSession &card, Output &output)
{
    const int16_t connected = card.waitInterrupt(0);
    if (connected == CardApi::kAbsent) {
        output.reasonOnce("irq waits for the card's interrupt through the card library's "
                          "PLX9052_WaitInterrupt, which this library lacks; use Tarnwell's "
                          "libvorda.so");
        return 1;
    }
    if (connected < 0) {
        output.reasonOnce("the card's interrupt cannot be checked: " + card.reason());
        return 1;
    }
    const BridgePort bridge = openBridgePort(card);
    if (!bridge.port) {
        output.reasonOnce(bridge.error);
        return 1;
    }
    IrqCheck check(card, *bridge.port, output, static_cast<int32_t>(invocation.timeoutMs));
    const std::optional<uint16_t> found = bridge.port->read16(INTCSR);
    if (!found) {
        output.reasonOnce("reading INTCSR: " + bridge.port->reason());
        return 1;
    }
    asFound(output, *found);
    if (connected == 1 && !output.json())
        output.print("an interrupt was already pending when the check began");

    int status = 0;
    const Seen software
        = check.source(intcsr::kPciEnable | intcsr::kSoftware, 0, check.timeoutMs());
    report(output, "software interrupt", software,
        software == Seen::Came       ? "seen through the eventfd, and gone once cleared"
            : software == Seen::None ? "NOT seen in " + std::to_string(check.timeoutMs())
                + " ms: INTA# does not reach the host from this card"
            : software == Seen::Stuck ? kStuckText
                                      : "the check failed");
    if (software != Seen::Came)
        status = 1;

    struct Input
    {
        const char *name;
        uint32_t enable, kept, clear, status;
    };
    const Input inputs[] = {
        {"LINTi1", intcsr::kLint1Enable, intcsr::kLint1ActiveHigh | intcsr::kLint1Edge,
            intcsr::kLint1Clear, intcsr::kLint1Status},
        {"LINTi2", intcsr::kLint2Enable, intcsr::kLint2ActiveHigh | intcsr::kLint2Edge,
            intcsr::kLint2Clear, intcsr::kLint2Status},
    };
    for (const Input &input : inputs) {
        if (software == Seen::Stuck || software == Seen::Failed)
            break;
        const uint32_t setting = intcsr::kPciEnable | input.enable | (*found & input.kept);
        const Interrupts shown = readInterrupts(setting);
        const LocalInput &how = shown.inputs[input.enable == intcsr::kLint1Enable ? 0 : 1];
        const std::string mode = std::string(how.activeHigh ? "active high" : "active low") + ", "
            + (how.edge ? "edge" : "level");
        if (!output.json())
            std::fprintf(output.errors(), "waiting up to %d ms for the card to raise %s (%s)\n",
                check.timeoutMs(), input.name, mode.c_str());
        const std::optional<uint16_t> before = bridge.port->read16(INTCSR);
        const Seen seen = check.source(setting, input.clear, check.timeoutMs());
        const bool wasActive = before && (*before & input.status) != 0;
        std::string text;
        if (seen == Seen::Came)
            text = "enabled (" + mode + "): seen through the eventfd, and gone once disabled";
        else if (seen == Seen::None)
            text = "enabled (" + mode + "): none came in " + std::to_string(check.timeoutMs())
                + " ms"
                + (wasActive ? "; its status bit was set, so the bridge saw the input but no "
                               "interrupt reached the host"
                             : "; nothing drove the input (its status bit stayed 0)");
        else if (seen == Seen::Stuck)
            text = kStuckText;
        else
            text = "the check failed";
        report(output, input.name, seen, text, wasActive);
        if (seen == Seen::Stuck || seen == Seen::Failed)
            status = 1;
    }

    const bool restored = check.setIntcsr(*found & kWritable);
    check.wait(0);
    const std::optional<uint16_t> after = bridge.port->read16(INTCSR);
    const bool same = restored && after && (*after & kWritable) == (*found & kWritable);
    const std::string text = same
        ? "INTCSR put back as found (" + hexText(*found & kWritable, 4) + ")"
        : "INTCSR could NOT be put back as found (" + hexText(*found & kWritable, 4) + ")";
    if (output.json()) {
        JsonLine line = output.cardLine();
        line.text("check", "restore").boolean("restored", same).text("text", text);
        output.print(line);
    } else {
        output.print(text);
    }
    return same ? status : 1;
}
