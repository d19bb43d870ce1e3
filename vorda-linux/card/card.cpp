#include "card.h"

#include "accessfailure.h"
#include "missingbar.h"
#include "report.h"
#include "resourcetable.h"
#include "wordrule.h"

#include <cstdio>
#include <string>
#include <utility>

Card::Card(std::string device, std::filesystem::path folder, DeviceIdentity identity,
    std::shared_ptr<CardLock> lock, std::unique_ptr<CardAccess> access)
    : m_device(std::move(device))
    , m_folder(std::move(folder))
    , m_identity(std::move(identity))
    , m_lock(std::move(lock))
    , m_access(std::move(access))
{ }

std::unique_ptr<Card> Card::open(
    const std::filesystem::path &deviceFolder, const AccessMethod &method)
{
    const std::string device = deviceFolder.filename().string();

    // First, so that every file the method opens by path is this device's
    // as long as the descriptor finds it present at the end.
    const std::filesystem::path configFile = deviceFolder / "config";
    int identityError = 0;
    std::optional<DeviceIdentity> identity = DeviceIdentity::open(configFile, identityError);
    if (!identity) {
        reportSystemError(device, "cannot open", configFile, identityError);
        return nullptr;
    }
    // Before the method touches anything, decoding among it.
    std::string held;
    std::shared_ptr<CardLock> lock = CardLock::take(device, configFile, identity->key(), held);
    if (!lock) {
        report({}, held);
        return nullptr;
    }
    std::unique_ptr<CardAccess> access = method.open(deviceFolder, *identity);
    if (!access)
        return nullptr;
    if (const int error = identity->present(); error != 0) {
        reportSystemError(device, "lost", configFile, error);
        return nullptr;
    }
    return std::make_unique<Card>(
        device, deviceFolder, std::move(*identity), std::move(lock), std::move(access));
}

namespace {

std::string barName(int32_t region)
{
    return "BAR " + std::to_string(region);
}

std::string accessName(int32_t width)
{
    return width == 2 ? std::string("word") : std::to_string(width) + "-byte access";
}

bool accessFits(int64_t offset, int32_t width, uint64_t length)
{
    return offset >= 0 && static_cast<uint64_t>(offset) + static_cast<uint64_t>(width) <= length;
}

bool sizedAccess(int32_t width)
{
    return width == 1 || width == 2 || width == 4;
}

} // namespace

Bar *Card::barFor(int32_t region, int32_t offset, int32_t width)
{
    Bar *bar = region >= 0 && region < kBarCount ? m_access->bar(region) : nullptr;
    if (!bar) {
        m_error = missingBarReason(m_device, m_identity, region);
        return nullptr;
    }
    if (!accessFits(offset, width, bar->length())) {
        char where[32];
        std::snprintf(where, sizeof where, offset < 0 ? "-%#x" : "%#x",
            offset < 0 ? 0u - static_cast<unsigned>(offset) : static_cast<unsigned>(offset));
        m_error = m_device + ": the " + accessName(width) + " at offset " + where
            + " is not inside " + barName(region) + " (" + std::to_string(bar->length())
            + " bytes)";
        return nullptr;
    }
    return bar;
}

void Card::fail(const std::string &access, int error)
{
    m_error = accessFailure(m_device, m_folder, access, error);
}

Bar *Card::reachable(int32_t region, int32_t offset, int32_t width, const char *access)
{
    if (const int error = m_identity.present(); error != 0) {
        fail(access + (" " + barName(region)), error);
        return nullptr;
    }
    return barFor(region, offset, width);
}

uint16_t Card::readWord(int32_t region, int32_t offset)
{
    Bar *bar = reachable(region, offset, sizeof(uint16_t), "reading");
    uint32_t word = kNothingRead;
    if (!bar)
        return kNothingRead;
    if (const int error = bar->read(static_cast<uint64_t>(offset), sizeof(uint16_t), word);
        error != 0) {
        fail("reading " + barName(region), error);
        return kNothingRead;
    }
    return static_cast<uint16_t>(word);
}

void Card::writeWord(int32_t region, int32_t offset, uint16_t value)
{
    Bar *bar = reachable(region, offset, sizeof(uint16_t), "writing");
    if (!bar)
        return;
    if (const int error = bar->write(static_cast<uint64_t>(offset), sizeof(uint16_t), value);
        error != 0)
        fail("writing " + barName(region), error);
}

namespace {

std::string misaligned(const std::string &device, int32_t offset, int32_t width)
{
    if (!sizedAccess(width))
        return device + ": an access is 1, 2 or 4 bytes wide, not " + std::to_string(width);
    char text[96];
    std::snprintf(text, sizeof text, ": offset %#x is not a multiple of %d for a %d-byte access",
        static_cast<unsigned>(offset), width, width);
    return device + text;
}

} // namespace

bool Card::read(int32_t region, int32_t offset, int32_t width, uint32_t &value)
{
    if (!sizedAccess(width) || offset % width != 0) {
        m_error = misaligned(m_device, offset, width);
        return false;
    }
    Bar *bar = reachable(region, offset, width, "reading");
    if (!bar)
        return false;
    uint32_t read = 0;
    if (const int error = bar->read(static_cast<uint64_t>(offset), width, read); error != 0) {
        fail("reading " + barName(region), error);
        return false;
    }
    value = read;
    return true;
}

bool Card::write(int32_t region, int32_t offset, int32_t width, uint32_t value)
{
    if (!sizedAccess(width) || offset % width != 0) {
        m_error = misaligned(m_device, offset, width);
        return false;
    }
    Bar *bar = reachable(region, offset, width, "writing");
    if (!bar)
        return false;
    const uint32_t mask = width == 4 ? UINT32_MAX : (uint32_t {1} << (8 * width)) - 1;
    if (const int error = bar->write(static_cast<uint64_t>(offset), width, value & mask);
        error != 0) {
        fail("writing " + barName(region), error);
        return false;
    }
    return true;
}

int Card::waitInterrupt(int32_t timeoutMs)
{
    if (const int error = m_identity.present(); error != 0) {
        fail("waiting for the interrupt", error);
        return -1;
    }
    std::string why;
    const int seen = m_access->waitInterrupt(timeoutMs < 0 ? 0 : timeoutMs, why);
    if (seen < 0)
        m_error = m_device + ": " + why;
    return seen;
}

std::optional<std::string> Card::takeError()
{
    return std::exchange(m_error, std::nullopt);
}
