#include "commands.h"

#include "readhexfield.h"

namespace {

const QString kOffsetOutOfRange = QStringLiteral("端口超限!");
const QString kCardOutOfRange = QStringLiteral("板卡超限!");
const QString kValueOutOfRange = QStringLiteral("数值超限!");
const QString kReadFailed = QStringLiteral("读卡失败!");
const QString kWriteFailed = QStringLiteral("写卡失败!");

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

// Reads a command's fields in their order; the first that cannot be read
// refuses the command with its own message.
struct Fields
{
    std::optional<QString> refusal;

    int32_t read(QStringView text, FieldWidth width, const QString &message)
    {
        if (refusal)
            return 0;
        const std::optional<int32_t> value = ReadHexField(text, width);
        if (!value)
            refusal = message;
        return value.value_or(0);
    }
};

// The message for a card call that the library says failed, or nothing.
std::optional<QString> failure(CardApi &cards, int32_t handle, const QString &title)
{
    const char *reason = cards.PLX9052_TakeError(handle);
    if (!reason)
        return std::nullopt;
    return title + QLatin1Char('\n') + QString::fromLocal8Bit(reason);
}

} // namespace

CommandOutcome readCommand(
    CardApi &cards, const CardTable &table, QStringView offsetText, QStringView cardText)
{
    Fields fields;
    const int32_t offset = fields.read(offsetText, FieldWidth::Bits32, kOffsetOutOfRange);
    const int32_t card = fields.read(cardText, FieldWidth::Bits32, kCardOutOfRange);
    if (fields.refusal)
        return {fields.refusal, {}};

    const Target target = checkTarget(table, offset, card);
    if (target.refusal)
        return {target.refusal, {}};
    const int16_t word = cards.PLX9052_ReadWord(target.handle, kRegisterRegion, offset);
    if (std::optional<QString> message = failure(cards, target.handle, kReadFailed))
        return {std::move(message), QString()};
    return {{}, wordText(word)};
}

CommandOutcome writeCommand(CardApi &cards, const CardTable &table, QStringView offsetText,
    QStringView valueText, QStringView cardText)
{
    Fields fields;
    const int32_t offset = fields.read(offsetText, FieldWidth::Bits32, kOffsetOutOfRange);
    const int32_t value = fields.read(valueText, FieldWidth::Bits16, kValueOutOfRange);
    const int32_t card = fields.read(cardText, FieldWidth::Bits32, kCardOutOfRange);
    if (fields.refusal)
        return {fields.refusal, {}};

    const Target target = checkTarget(table, offset, card);
    if (target.refusal)
        return {target.refusal, {}};
    cards.PLX9052_WriteWord(target.handle, kRegisterRegion, offset, value);
    return {failure(cards, target.handle, kWriteFailed), {}};
}

QString wordText(int16_t word)
{
    return QString::number(static_cast<uint16_t>(word), 16).toUpper();
}
