#pragma once

#include "cardapi.h"
#include "cardtable.h"

// Hands every slot back to the library in slot order, the empty ones too
// (closing 0 is harmless to the library).
void CloseAllCards(CardApi &cards, const CardTable &table);
