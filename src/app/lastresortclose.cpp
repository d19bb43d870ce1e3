#include "lastresortclose.h"

#include "shutdown.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

LastResortClose *g_armed = nullptr;

void atProcessExit()
{
    if (g_armed)
        g_armed->run();
}

} // namespace

LastResortClose::LastResortClose(
    CardApi &cards, const CardTable &table, std::function<bool()> closed)
    : m_cards(cards)
    , m_table(table)
    , m_closed(std::move(closed))
{
    // Registered once, after the card library's first calls, so that it runs
    // before the library's own exit-time clean-up.
    static const bool registered = std::atexit(atProcessExit) == 0;
    if (registered)
        g_armed = this;
}

LastResortClose::~LastResortClose()
{
    if (g_armed == this)
        g_armed = nullptr;
}

void LastResortClose::run() noexcept
{
    if (m_ran || m_closed())
        return;
    m_ran = true;
    try {
        CloseAllCards(m_cards, m_table);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarnwell: closing the cards at exit failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "tarnwell: closing the cards at exit failed\n");
    }
}
