#include "brokeredaccess.h"

#include "brokerpackets.h"
#include "cardlock.h"
#include "report.h"
#include "resourcebar.h"
#include "resourcetable.h"
#include "sharedtable.h"
#include "textfile.h"
#include "unopenedbar.h"
#include "vfiobar.h"
#include "vfiodevice.h"

#include "chip.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace {

// The broker's answers are short: a line, or the list of its sessions.
constexpr std::size_t kAnswerLimit = 65536;

struct BrokerSession
{
    FileDescriptor connection;
    FileDescriptor resourceFile; // the resource file's session
    std::shared_ptr<VfioDevice> device; // the VFIO session
};

// One session per device in this process, shared by its handles: the broker
// hands a card to one session at a time.
SharedTable<DeviceIdentity::Key, BrokerSession> &brokerSessions()
{
    static SharedTable<DeviceIdentity::Key, BrokerSession> sessions;
    return sessions;
}

using Bars = std::array<std::unique_ptr<Bar>, kBarCount>;

class BrokeredCard : public CardAccess
{
public:
    BrokeredCard(std::shared_ptr<BrokerSession> session, Bars bars)
        : m_session(std::move(session))
        , m_bars(std::move(bars))
    { }

    Bar *bar(int region) override { return m_bars[region].get(); }

    int waitInterrupt(int timeoutMs, std::string &why) override
    {
        if (m_session->device)
            return m_session->device->waitInterrupt(timeoutMs, why);
        why = noInterruptReason();
        return -1;
    }

private:
    // Declared first so that the BARs are let go before the session ends.
    std::shared_ptr<BrokerSession> m_session;
    Bars m_bars;
};

// The session's descriptor for one more handle: a resource file's own copy.
BrokeredOpen resourceCard(
    const std::filesystem::path &deviceFolder, std::shared_ptr<BrokerSession> session)
{
    const std::string device = deviceFolder.filename().string();
    const std::filesystem::path resourceFile = deviceFolder / "resource";
    std::string text;
    if (const int error = readTextFile(resourceFile, text); error != 0)
        return {nullptr, true, "cannot read " + resourceFile.native() + ": " + errorText(error)};
    const std::optional<ResourceTable> resources = parseResourceTable(text);
    if (!resources)
        return {
            nullptr, true, "cannot read " + resourceFile.native() + ": not a PCI resource table"};
    FileDescriptor copy(fcntl(session->resourceFile.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy)
        return {nullptr, true,
            "cannot copy the descriptor the card broker handed over: " + errorText(errno)};
    Bars bars;
    for (int index = 0; index < kBarCount; ++index) {
        const BarResource &resource = (*resources)[index];
        if (resource.kind == BarKind::Absent)
            continue;
        if (index == kRegisterRegion)
            bars[index] = makeBar(device, deviceFolder / ("resource" + std::to_string(index)),
                std::move(copy), resource);
        else
            bars[index] = std::make_unique<UnopenedBar>(resource.length, EACCES);
    }
    if (!bars[kRegisterRegion])
        return {
            nullptr, true, "the resource table lists no BAR " + std::to_string(kRegisterRegion)};
    return {std::make_unique<BrokeredCard>(std::move(session), std::move(bars)), true, {}};
}

BrokeredOpen vfioCard(std::shared_ptr<BrokerSession> session)
{
    Bars bars;
    for (int index = 0; index < kBarCount; ++index)
        if (session->device->barLength(index) != 0)
            bars[index] = std::make_unique<VfioBar>(session->device, index);
    return {std::make_unique<BrokeredCard>(std::move(session), std::move(bars)), true, {}};
}

// The broker's answer to a request for the card: the session, or why not.
BrokeredOpen askForSession(const std::filesystem::path &deviceFolder,
    const DeviceIdentity &identity, BrokerRequest::Method method,
    const std::filesystem::path &socket, std::shared_ptr<BrokerSession> &session)
{
    const std::string device = deviceFolder.filename().string();
    FileDescriptor connection = connectToBroker(socket);
    if (!connection) {
        const int error = errno;
        // No socket, or nothing listening on it: no broker on this machine.
        const bool absent = error == ENOENT || error == ECONNREFUSED;
        return {nullptr, !absent,
            "cannot reach the card broker at " + socket.native() + ": " + errorText(error)};
    }
    // Sent with the request: the broker keeps the lock until it has given the card back.
    const std::shared_ptr<CardLock> lock = CardLock::held(identity.key());
    if (!lock)
        return {nullptr, true, "holds no lock on the card to send the card broker"};
    const BrokerRequest request {BrokerRequest::Kind::Open, device, method};
    if (const int error = sendPacket(connection.get(), request.text(), lock->descriptor());
        error != 0)
        return {nullptr, true, "cannot ask the card broker for the card: " + errorText(error)};
    std::string answer;
    FileDescriptor handed;
    if (const int error = receivePacket(connection.get(), answer, handed, kAnswerLimit); error != 0)
        return {nullptr, true, "the card broker gave no answer: " + errorText(error)};
    if (answer.starts_with("refused ")) {
        std::string reason = answer.substr(8);
        if (reason.ends_with('\n'))
            reason.pop_back();
        return {nullptr, true, reason};
    }
    if (answer != "ok\n" || !handed)
        return {nullptr, true, "the card broker answered with no descriptor"};
    session = std::make_shared<BrokerSession>();
    session->connection = std::move(connection);
    if (method == BrokerRequest::Method::ResourceFile) {
        session->resourceFile = std::move(handed);
        return {nullptr, true, {}};
    }
    ReportCapture capture;
    session->device
        = VfioDevice::adopt(device, "that the card broker handed over", std::move(handed));
    if (!session->device)
        return {nullptr, true, capture.text()};
    return {nullptr, true, {}};
}

} // namespace

BrokeredOpen openThroughBroker(const std::filesystem::path &deviceFolder,
    const DeviceIdentity &identity, BrokerRequest::Method method,
    const std::filesystem::path &socket)
{
    std::shared_ptr<BrokerSession> session = brokerSessions().find(identity.key());
    if (!session) {
        BrokeredOpen asked = askForSession(deviceFolder, identity, method, socket, session);
        if (!session || !asked.reason.empty())
            return asked;
        brokerSessions().add(identity.key(), session);
    }
    if (session->device)
        return vfioCard(std::move(session));
    return resourceCard(deviceFolder, std::move(session));
}
