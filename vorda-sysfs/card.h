#pragma once

#include "bar.h"
#include "decodingenable.h"
#include "resourcetable.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

// An open card: its BARs, numbered as regions 0 to 5, and the decoding it
// turned on. Every access is checked here, once, before it reaches a BAR.
class Card
{
public:
    using Bars = std::array<std::unique_ptr<Bar>, kBarCount>;

    Card(DecodingEnable decoding, Bars bars);

    // Opens the resourceN file of every BAR that the device's `resource`
    // file lists, then turns decoding on where it is off. Nothing, after one line on stderr
    // naming the device, the file and the reason, when any step fails.
    static std::unique_ptr<Card> open(const std::filesystem::path &deviceFolder);

    // 0xFFFF for a region without a BAR or an offset whose word is not
    // wholly inside the BAR; a write there is dropped.
    uint16_t readWord(int32_t region, int32_t offset);
    void writeWord(int32_t region, int32_t offset, uint16_t value);

private:
    Bar *barFor(int32_t region, int32_t offset) const;

    // Declared first so that the BARs are released before decoding is
    // given back.
    DecodingEnable m_decoding;
    Bars m_bars;
};
