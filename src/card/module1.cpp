#include "module1.h"

#include "form1.h"
#include "showinfo.h"
#include "startup.h"

#include <QFile>
#include <QLabel>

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
    form->Label7->setToolTip(QFile::decodeName(cards.loadedFile().c_str()));
    form->show();
    return form;
}

} // namespace Module1
