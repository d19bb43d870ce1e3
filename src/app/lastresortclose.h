#pragma once

#include "cardapi.h"
#include "cardtable.h"

#include <atomic>
#include <functional>

// Hands the cards back when the process ends without the window's close:
// Qt's X platform ends it with exit() when the display connection breaks,
// which skips the window's close, and Qt's Wayland platform with _exit()
// right after its warning that the connection broke or had a fatal error,
// which skips exit handlers too. So this runs from an exit handler and from
// the message handler on those warnings (the Wayland event thread may give
// them too; the first caller closes, any other waits for it). Armed while an
// instance lives (main's return disarms it); the closed test claims the
// giving back and tells whether the window's close already claimed it, so
// the cards are never closed twice.
// One instance at a time.
class LastResortClose
{
public:
    LastResortClose(CardApi &cards, const CardTable &table, std::function<bool()> closed);
    ~LastResortClose();

    LastResortClose(const LastResortClose &) = delete;
    LastResortClose &operator=(const LastResortClose &) = delete;

    // What the handlers run; public so that it can be tested without an exit.
    void run() noexcept;

private:
    enum State { Armed, Closing, Done };

    CardApi &m_cards;
    const CardTable &m_table;
    std::function<bool()> m_closed;
    std::atomic<int> m_state {Armed};
};
