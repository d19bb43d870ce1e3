#include "shutdown.h"

void CloseAllCards(CardApi &cards, const CardTable &table)
{
    for (const int32_t handle : table.CardHandle)
        cards.PLX9052_Close(handle);
}
