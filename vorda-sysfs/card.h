#pragma once

#include "bar.h"
#include "decodingenable.h"
#include "resourcetable.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// An open card: its BARs, numbered as regions 0 to 5, and the decoding it
// turned on. Every access is checked here, once, before it reaches a BAR;
// an access that fails keeps its reason until takeError.
class Card
{
public:
    using Bars = std::array<std::unique_ptr<Bar>, kBarCount>;

    Card(std::string device, std::filesystem::path folder, DecodingEnable decoding, Bars bars);

    // Opens the resourceN file of every BAR that the device's `resource`
    // file lists, then turns decoding on where it is off. Nothing, after one line on stderr
    // naming the device, the file and the reason, when any step fails.
    static std::unique_ptr<Card> open(const std::filesystem::path &deviceFolder);

    // 0xFFFF, and a write does nothing, when the access fails: a region
    // without a BAR, an offset whose word is not wholly inside the BAR, or a
    // BAR that the kernel does not let through.
    uint16_t readWord(int32_t region, int32_t offset);
    void writeWord(int32_t region, int32_t offset, uint16_t value);

    // The reason for the latest failed access, once.
    std::optional<std::string> takeError();

private:
    Bar *barFor(int32_t region, int32_t offset);
    void fail(const std::string &access, int error);

    std::string m_device;
    std::filesystem::path m_folder;
    std::optional<std::string> m_error;

    // Declared first so that the BARs are released before decoding is
    // given back.
    DecodingEnable m_decoding;
    Bars m_bars;
};
