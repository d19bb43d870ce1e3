#pragma once

#include "cardapi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <set>

// A card library that records each call as one line and answers from its
// settings: handles are 101 + the card index, so they never equal a card number.
class RecordingCards final : public CardApi
{
public:
    int16_t count = 0;
    std::set<int32_t> failingOpens;
    int16_t word = 0; // what every read returns
    QByteArray failure; // the reason every read and write leaves; empty: none
    QStringList calls;
    QList<int32_t> errorsTaken; // the handles that PLX9052_TakeError was asked about

    static int32_t handleOf(int32_t cardIndex) { return 101 + cardIndex; }

    int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId) override
    {
        calls << QStringLiteral("CountCards %1 %2").arg(vendorId, 0, 16).arg(deviceId, 0, 16);
        return count;
    }
    int16_t PLX9052_Open(int32_t &handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex,
        int32_t reserved) override
    {
        calls << QStringLiteral("Open %1 %2 %3 %4")
                     .arg(vendorId, 0, 16)
                     .arg(deviceId, 0, 16)
                     .arg(cardIndex)
                     .arg(reserved);
        if (failingOpens.count(cardIndex))
            return 0;
        handleSlot = handleOf(cardIndex);
        return 1;
    }
    int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset) override
    {
        calls << QStringLiteral("ReadWord %1 %2 %3").arg(handle).arg(region).arg(offset);
        return word;
    }
    void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value) override
    {
        calls << QStringLiteral("WriteWord %1 %2 %3 %4")
                     .arg(handle)
                     .arg(region)
                     .arg(offset)
                     .arg(value);
    }
    void PLX9052_Close(int32_t handle) override { calls << QStringLiteral("Close %1").arg(handle); }
    const char *PLX9052_TakeError(int32_t handle) override
    {
        errorsTaken << handle;
        return failure.isEmpty() ? nullptr : failure.constData();
    }
};
