#include "broker.h"

#include "brokerrequest.h"
#include "cardchecks.h"
#include "sessionlock.h"

#include <cstdio>
#include <grp.h>
#include <utility>

namespace {

BrokerAnswer refused(const std::string &reason)
{
    return {"refused " + reason + "\n", {}, false};
}

std::optional<gid_t> groupId(const std::string &name)
{
    const group *entry = getgrnam(name.c_str());
    if (!entry)
        return std::nullopt;
    return entry->gr_gid;
}

void log(const std::string &line)
{
    std::fprintf(stderr, "tarnwell-broker: %s\n", line.c_str());
}

} // namespace

Broker::Broker(BrokerSettings settings)
    : m_settings(std::move(settings))
{ }

std::string Broker::holderText(const Session &session) const
{
    return "pid " + std::to_string(session.peer.pid) + " (" + session.command + ") of "
        + session.peer.userText();
}

std::vector<std::string> Broker::sessionLines() const
{
    std::vector<std::string> lines;
    for (const auto &[connection, session] : m_sessions)
        lines.push_back(session.address + " " + std::string(methodWord(session.method)) + " "
            + holderText(session));
    return lines;
}

BrokerAnswer Broker::answer(
    int connection, const Peer &peer, std::string_view packet, FileDescriptor carried)
{
    if (m_sessions.contains(connection))
        return refused("this connection holds a session already; one card a connection");
    if (!packet.ends_with('\n'))
        return refused("a request is one line, ended by a newline");
    packet.remove_suffix(1);
    const ParsedRequest parsed = parseBrokerRequest(packet);
    if (!parsed.request)
        return refused(parsed.refusal);
    // Root may see the sessions without being in the group.
    if (peer.uid != 0 || parsed.request->kind == BrokerRequest::Kind::Open) {
        const std::string refusal
            = membershipRefusal(peer, m_settings.group, groupId(m_settings.group));
        if (!refusal.empty())
            return refused(refusal);
    }
    if (parsed.request->kind == BrokerRequest::Kind::Sessions) {
        std::string text = "sessions\n";
        for (const std::string &line : sessionLines())
            text += line + "\n";
        return {std::move(text), {}, false};
    }
    return open(connection, peer, *parsed.request, std::move(carried));
}

BrokerAnswer Broker::open(
    int connection, const Peer &peer, const BrokerRequest &request, FileDescriptor lock)
{
    for (const auto &[held, session] : m_sessions)
        if (session.address == request.address)
            return refused("is in use: the card broker handed it to " + holderText(session)
                + ", whose session holds it until that program closes the card");
    const std::filesystem::path deviceFolder = m_settings.devices / request.address;
    if (std::string refusal = deviceRefusal(deviceFolder, request.method); !refusal.empty())
        return refused(refusal);
    if (std::string refusal = sessionLockRefusal(deviceFolder, lock); !refusal.empty())
        return refused(refusal);
    GrantResult granted = grantCard(deviceFolder, request.method, m_settings.vfio);
    if (!granted.grant)
        return refused(granted.refusal);
    // Checked again with the card open: a driver bound, or a device joined its
    // group, while it was opened, and nothing is handed over.
    if (std::string refusal = deviceRefusal(deviceFolder, request.method); !refusal.empty())
        return refused(refusal);

    BrokerAnswer answer {"ok\n", std::move(granted.grant->handed), true};
    Session session {request.address, request.method, peer, peer.command(), std::move(lock),
        std::move(*granted.grant)};
    log("handed " + session.address + " (" + std::string(methodWord(session.method)) + ") to "
        + holderText(session));
    m_sessions.emplace(connection, std::move(session));
    return answer;
}

void Broker::end(int connection)
{
    const auto place = m_sessions.find(connection);
    if (place == m_sessions.end())
        return;
    log("took back " + place->second.address + " from " + holderText(place->second));
    m_sessions.erase(place);
}
