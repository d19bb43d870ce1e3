#pragma once

#include "bar.h"
#include "decodingenable.h"
#include "decodingshares.h"
#include "deviceidentity.h"
#include "resourcetable.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// An open card: the device it was opened on, its BARs, numbered as regions 0
// to 5, and the decoding it shares with the device's other handles. Every
// access is checked here, once, before it reaches a BAR: once the device has
// left the bus, none does. An access that fails keeps its reason until
// takeError.
class Card
{
public:
    using Bars = std::array<std::unique_ptr<Bar>, kBarCount>;

    Card(std::string device, std::filesystem::path folder, DeviceIdentity identity,
        std::shared_ptr<DecodingEnable> decoding, Bars bars);

    // Holds the device by its `config` file, opens the resourceN file of
    // every BAR that the device's `resource` file lists, then turns decoding
    // on where it is off, unless another handle of the device holds it.
    // Nothing, after one line on stderr naming the device, the file and the
    // reason, when any step fails.
    static std::unique_ptr<Card> open(
        const std::filesystem::path &deviceFolder, DecodingShares &shares);

    // 0xFFFF, and a write does nothing, when the access fails: a region
    // without a BAR, an offset whose word is not wholly inside the BAR, or a
    // BAR that the kernel does not let through.
    uint16_t readWord(int32_t region, int32_t offset);
    void writeWord(int32_t region, int32_t offset, uint16_t value);

    // The reason for the latest failed access, once.
    std::optional<std::string> takeError();

private:
    // The BAR, when the device is still there and the word lies inside it.
    Bar *reachable(int32_t region, int32_t offset, const char *access);
    Bar *barFor(int32_t region, int32_t offset);
    void fail(const std::string &access, int error);

    std::string m_device;
    std::filesystem::path m_folder;
    std::optional<std::string> m_error;

    DeviceIdentity m_identity;
    // Declared before the BARs so that they are released before decoding is
    // given back.
    std::shared_ptr<DecodingEnable> m_decoding;
    Bars m_bars;
};
