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
    std::unique_ptr<CardAccess> access)
    : m_device(std::move(device))
    , m_folder(std::move(folder))
    , m_identity(std::move(identity))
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
    std::unique_ptr<CardAccess> access = method.open(deviceFolder, *identity);
    if (!access)
        return nullptr;
    if (const int error = identity->present(); error != 0) {
        reportSystemError(device, "lost", configFile, error);
        return nullptr;
    }
    return std::make_unique<Card>(device, deviceFolder, std::move(*identity), std::move(access));
}

namespace {

std::string barName(int32_t region)
{
    return "BAR " + std::to_string(region);
}

} // namespace

Bar *Card::barFor(int32_t region, int32_t offset)
{
    Bar *bar = region >= 0 && region < kBarCount ? m_access->bar(region) : nullptr;
    if (!bar) {
        m_error = missingBarReason(m_device, m_identity, region);
        return nullptr;
    }
    if (!wordFits(offset, bar->length())) {
        char where[32];
        std::snprintf(where, sizeof where, offset < 0 ? "-%#x" : "%#x",
            offset < 0 ? 0u - static_cast<unsigned>(offset) : static_cast<unsigned>(offset));
        m_error = m_device + ": the word at offset " + where + " is not inside " + barName(region)
            + " (" + std::to_string(bar->length()) + " bytes)";
        return nullptr;
    }
    return bar;
}

void Card::fail(const std::string &access, int error)
{
    m_error = accessFailure(m_device, m_folder, access, error);
}

Bar *Card::reachable(int32_t region, int32_t offset, const char *access)
{
    if (const int error = m_identity.present(); error != 0) {
        fail(access + (" " + barName(region)), error);
        return nullptr;
    }
    return barFor(region, offset);
}

uint16_t Card::readWord(int32_t region, int32_t offset)
{
    Bar *bar = reachable(region, offset, "reading");
    uint16_t word = kNothingRead;
    if (!bar)
        return word;
    if (const int error = bar->read(static_cast<uint64_t>(offset), word); error != 0) {
        fail("reading " + barName(region), error);
        return kNothingRead;
    }
    return word;
}

void Card::writeWord(int32_t region, int32_t offset, uint16_t value)
{
    Bar *bar = reachable(region, offset, "writing");
    if (!bar)
        return;
    if (const int error = bar->write(static_cast<uint64_t>(offset), value); error != 0)
        fail("writing " + barName(region), error);
}

std::optional<std::string> Card::takeError()
{
    return std::exchange(m_error, std::nullopt);
}
