#pragma once

#include "cardapi.h"
#include "cardtable.h"
#include "chip.h"

#include <QString>
#include <QStringView>

#include <optional>

// What a command leaves for the window to show: a message box's text, and,
// after a read, the word read in hexadecimal (empty after a read that failed).
struct CommandOutcome
{
    std::optional<QString> message;
    std::optional<QString> word;
};

// Reads the word at an offset of a card's region 3. Every field is read
// before any check; a refusal makes no card call. A read or write that the
// library says failed gives "读卡失败!" or "写卡失败!", a line break and its reason.
CommandOutcome readCommand(
    CardApi &cards, const CardTable &table, QStringView offsetText, QStringView cardText);

// Writes a 16-bit value there, passed widened with its sign.
CommandOutcome writeCommand(CardApi &cards, const CardTable &table, QStringView offsetText,
    QStringView valueText, QStringView cardText);

// Upper-case hexadecimal without leading zeros; a negative word as its four digits.
QString wordText(int16_t word);
