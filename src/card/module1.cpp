#include "module1.h"

#include "bridgesummary.h"
#include "carddescription.h"
#include "form1.h"
#include "showinfo.h"
#include "startup.h"

#include <QFile>
#include <QLabel>

namespace {

// The library file, then each opened card as tarnwellctl lists it, so that a
// bench user can tell which physical cards the numbers stand for, with what
// its bridge sets up for region 3.
QString openedCardsText(CardApi &cards, const CardTable &table)
{
    QString text = QFile::decodeName(cards.loadedFile().c_str());
    for (int card = 0; card < CardTable::kSlots; ++card) {
        if (table.CardHandle[card] == 0)
            continue;
        text += QLatin1Char('\n')
            + QString::fromStdString(
                cardListLine(card, describeCard(cards, card), kRegisterRegion));
        if (const std::string bridge = bridgeSummary(cards, table.CardHandle[card]);
            !bridge.empty())
            text += QStringLiteral("\n    ") + QString::fromStdString(bridge);
    }
    return text;
}

} // namespace

namespace Module1 {

std::unique_ptr<Form1> Main(CardApi &cards, CardTable &table)
{
    const StartupResult started = startCards(cards, table);
    if (!started.showWindow) {
        ShowInfo(started.text);
        return nullptr;
    }
    auto form = std::make_unique<Form1>(cards, table);
    form->showStatus(started.text);
    form->Label7->setToolTip(openedCardsText(cards, table));
    form->show();
    return form;
}

} // namespace Module1
