#pragma once

#include "accessmethod.h"
#include "bar.h"
#include "cardlock.h"
#include "deviceidentity.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// An open card: the device it was opened on and its BARs as its access
// method reached them. Every access is checked here, once, before it reaches
// a BAR: once the device has left the bus, none does. An access that fails
// keeps its reason until takeError.
class Card
{
public:
    Card(std::string device, std::filesystem::path folder, DeviceIdentity identity,
        std::shared_ptr<CardLock> lock, std::unique_ptr<CardAccess> access);

    // Holds the device by its `config` file, takes the card from every other
    // process (CardLock), has method open the card, and checks that the
    // device is still the one the files were opened on.
    // Nothing, after one line on stderr naming the device, the file and the
    // reason, when any step fails.
    static std::unique_ptr<Card> open(
        const std::filesystem::path &deviceFolder, const AccessMethod &method);

    // 0xFFFF, and a write does nothing, when the access fails: a region
    // without a BAR, an offset whose word is not wholly inside the BAR, or a
    // BAR that the kernel does not let through.
    uint16_t readWord(int32_t region, int32_t offset);
    void writeWord(int32_t region, int32_t offset, uint16_t value);

    // One access of width bytes (1, 2 or 4) at offset, a multiple of width:
    // false, with the reason kept, where readWord would fail or the width
    // or the alignment is wrong. A read that fails leaves value alone.
    bool read(int32_t region, int32_t offset, int32_t width, uint32_t &value);
    bool write(int32_t region, int32_t offset, int32_t width, uint32_t value);

    // As CardAccess::waitInterrupt, the reason kept for -1.
    int waitInterrupt(int32_t timeoutMs);

    // The reason for the latest failed access, once.
    std::optional<std::string> takeError();

private:
    // The BAR, when the device is still there and the width bytes at offset
    // lie inside it.
    Bar *reachable(int32_t region, int32_t offset, int32_t width, const char *access);
    Bar *barFor(int32_t region, int32_t offset, int32_t width);
    void fail(const std::string &access, int error);

    std::string m_device;
    std::filesystem::path m_folder;
    std::optional<std::string> m_error;

    // Declared before the access so that the device is held, and kept from
    // other processes, until the card has closed.
    DeviceIdentity m_identity;
    std::shared_ptr<CardLock> m_lock;
    std::unique_ptr<CardAccess> m_access;
};
