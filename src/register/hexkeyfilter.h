#pragma once

#include <QObject>

#include <cstdint>

// The typed-character handler of the offset and value boxes: a character the
// rule refuses sounds the alert twice and is cancelled (set to 0).
void FilterHexKey(int16_t &KeyAscii);

// Runs FilterHexKey on what is typed into the boxes it is installed on, key
// presses and input-method commits alike. Pasted text is not typed: HexPasteFilter
// screens it.
class HexKeyFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
