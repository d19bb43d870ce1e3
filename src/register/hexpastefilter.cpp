#include "hexpastefilter.h"

#include "alertsound.h"
#include "hexkeyrule.h"

namespace {

constexpr char16_t kBackspace = 8;

// Backspace is accepted as a key for what it does, never as a character the
// box holds.
bool isKept(QChar character)
{
    const auto code = static_cast<int16_t>(character.unicode());
    return code != kBackspace && isHexKeyAccepted(code);
}

} // namespace

QValidator::State HexPasteFilter::validate(QString &input, int &pos) const
{
    QString kept;
    kept.reserve(input.size());
    int keptPos = pos;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (isKept(input[i]))
            kept += input[i];
        else if (i < pos)
            --keptPos;
    }
    if (kept.size() != input.size()) {
        alertSound();
        alertSound();
        input = kept;
        pos = keptPos;
    }
    return Acceptable;
}
