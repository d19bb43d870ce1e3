#include "commands.h"

#include "readhexfield.h"

namespace {

const QString kOffsetOutOfRange = QStringLiteral("端口超限!");
const QString kCardOutOfRange = QStringLiteral("板卡超限!");
const QString kValueOutOfRange = QStringLiteral("数值超限!");

// The handle a checked command uses, or the message that refuses it. A
// negative offset never reaches the card library, nor a card number that
// names no opened slot.
struct Target
{
    std::optional<QString> refusal;
    int32_t handle = 0;
};

Target checkTarget(const CardTable &table, int32_t offset, int32_t card)
{
    if (offset < 0 || offset > kLastOffset)
        return {kOffsetOutOfRange};
    if (card > table.CardCount - 1 || card < 0 || card >= CardTable::kSlots)
        return {kCardOutOfRange};
    return {std::nullopt, table.CardHandle[static_cast<std::size_t>(card)]};
}

} // namespace

CommandOutcome readCommand(
    CardApi &cards, const CardTable &table, QStringView offsetText, QStringView cardText)
{
    const std::optional<int32_t> offset = ReadHexField(offsetText, FieldWidth::Bits32);
    if (!offset)
        return {kOffsetOutOfRange, {}};
    const std::optional<int32_t> card = ReadHexField(cardText, FieldWidth::Bits32);
    if (!card)
        return {kCardOutOfRange, {}};

    const Target target = checkTarget(table, *offset, *card);
    if (target.refusal)
        return {target.refusal, {}};
    return {{}, wordText(cards.PLX9052_ReadWord(target.handle, kRegisterRegion, *offset))};
}

CommandOutcome writeCommand(CardApi &cards, const CardTable &table, QStringView offsetText,
    QStringView valueText, QStringView cardText)
{
    const std::optional<int32_t> offset = ReadHexField(offsetText, FieldWidth::Bits32);
    if (!offset)
        return {kOffsetOutOfRange, {}};
    const std::optional<int32_t> value = ReadHexField(valueText, FieldWidth::Bits16);
    if (!value)
        return {kValueOutOfRange, {}};
    const std::optional<int32_t> card = ReadHexField(cardText, FieldWidth::Bits32);
    if (!card)
        return {kCardOutOfRange, {}};

    const Target target = checkTarget(table, *offset, *card);
    if (target.refusal)
        return {target.refusal, {}};
    cards.PLX9052_WriteWord(target.handle, kRegisterRegion, *offset, *value);
    return {};
}

QString wordText(int16_t word)
{
    return QString::number(static_cast<uint16_t>(word), 16).toUpper();
}
