#pragma once

#include "showinfo.h"

#include <QStringList>

// Takes the place of the program's boxes for as long as it lives, keeping
// each box's text, prefixed "!" for an error box.
class RecordedBoxes
{
public:
    RecordedBoxes()
    {
        setMessageBoxFunction([this](BoxIcon icon, const QString &text) {
            texts << (icon == BoxIcon::Critical ? QStringLiteral("!") : QString()) + text;
        });
    }
    ~RecordedBoxes() { setMessageBoxFunction({}); }
    RecordedBoxes(const RecordedBoxes &) = delete;
    RecordedBoxes &operator=(const RecordedBoxes &) = delete;

    QStringList texts;
};
