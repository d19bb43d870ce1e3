#pragma once

#include <QValidator>

// What reaches the offset and value boxes without being typed (a paste by
// Shift+Insert, the middle button or the context menu, a drop) passes the
// key filter's rule too: the refused characters are dropped, and a change
// that lost any sounds the alert twice, as one refused keystroke does.
// Typed text is already screened by HexKeyFilter and passes unchanged.
class HexPasteFilter : public QValidator
{
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override;
};
