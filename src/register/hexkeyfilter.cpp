#include "hexkeyfilter.h"

#include "alertsound.h"
#include "hexkeyrule.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

void FilterHexKey(int16_t &KeyAscii)
{
    if (isHexKeyAccepted(KeyAscii))
        return;
    alertSound();
    alertSound();
    KeyAscii = 0;
}

namespace {

// True when the key press is cancelled.
bool filterKeyPress(const QKeyEvent &event)
{
    const std::optional<int16_t> code = keyCharCode(event.key(), event.modifiers(), event.text());
    if (!code)
        return false;
    int16_t keyAscii = *code;
    FilterHexKey(keyAscii);
    return keyAscii == 0;
}

void filterCommit(QInputMethodEvent &event)
{
    const QString committed = event.commitString();
    if (committed.isEmpty())
        return;
    QString kept;
    for (const QChar character : committed) {
        auto keyAscii = static_cast<int16_t>(character.unicode());
        FilterHexKey(keyAscii);
        if (keyAscii != 0)
            kept += character;
    }
    if (kept != committed)
        event.setCommitString(kept, event.replacementStart(), event.replacementLength());
}

} // namespace

bool HexKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return filterKeyPress(static_cast<const QKeyEvent &>(*event));
    case QEvent::InputMethod:
        filterCommit(static_cast<QInputMethodEvent &>(*event));
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}
