#pragma once

#include "cardapi.h"
#include "cardtable.h"

#include <QString>

struct StartupResult
{
    bool showWindow = false;
    // The status line when the window is to be shown, else the message to show.
    QString text;
};

// Counts the cards and opens up to five of them into the table, in card order,
// stopping at the first open that fails. Leaves no window decision to the caller.
StartupResult startCards(CardApi &cards, CardTable &table);

// The count written with a sign position: " 3块板卡插入！", "-3块板卡插入！".
QString cardStatusText(int16_t cardCount);
