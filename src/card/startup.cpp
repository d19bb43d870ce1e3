#include "startup.h"

StartupResult startCards(CardApi &cards, CardTable &table)
{
    table.CardHandle.fill(0);
    table.CardCount = cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId);

    // Equality, not "below one": a negative count still opens card 0.
    if (table.CardCount == 0)
        return {false, QStringLiteral("No Card is plugged in!")};

    for (int i = 0; i < CardTable::kSlots; ++i) {
        if (i > 0 && !(table.CardCount > i))
            break;
        if (cards.PLX9052_Open(table.CardHandle[i], kPlxVendorId, kPlx9052DeviceId, i, 0) == 0)
            return {false, QStringLiteral("Can't Open card%1 !").arg(i)};
    }
    return {true, cardStatusText(table.CardCount)};
}

QString cardStatusText(int16_t cardCount)
{
    const QString sign = cardCount < 0 ? QString() : QStringLiteral(" ");
    return sign + QString::number(cardCount) + QStringLiteral("块板卡插入！");
}
