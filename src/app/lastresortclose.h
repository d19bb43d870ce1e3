#pragma once

#include "cardapi.h"
#include "cardtable.h"

#include <functional>

// Hands the cards back at process exit when the window's close has not run:
// Qt's X and Wayland platforms end the process with exit() when the display
// connection breaks or the compositor reports a fatal error, which skips the
// window's close. Armed while an instance lives (main's return disarms it);
// the closed test tells whether the window's close already ran, so the
// cards are never closed twice. One instance at a time.
class LastResortClose
{
public:
    LastResortClose(CardApi &cards, const CardTable &table, std::function<bool()> closed);
    ~LastResortClose();

    LastResortClose(const LastResortClose &) = delete;
    LastResortClose &operator=(const LastResortClose &) = delete;

    // What the exit handler runs; public so that it can be tested without an exit.
    void run() noexcept;

private:
    CardApi &m_cards;
    const CardTable &m_table;
    std::function<bool()> m_closed;
    bool m_ran = false;
};
