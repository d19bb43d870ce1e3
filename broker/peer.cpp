#include "peer.h"

#include "textfile.h"

#include <algorithm>
#include <cerrno>
#include <pwd.h>
#include <sys/socket.h>

std::optional<Peer> Peer::of(int connection)
{
    ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    Peer peer {credentials.pid, credentials.uid, credentials.gid, {}};
    // Ask for the length first: a process may have up to NGROUPS_MAX groups.
    socklen_t size = 0;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERGROUPS, nullptr, &size) != 0 && errno != ERANGE)
        return std::nullopt;
    peer.groups.resize(size / sizeof(gid_t));
    size = static_cast<socklen_t>(peer.groups.size() * sizeof(gid_t));
    if (!peer.groups.empty()
        && getsockopt(connection, SOL_SOCKET, SO_PEERGROUPS, peer.groups.data(), &size) != 0)
        return std::nullopt;
    peer.groups.resize(size / sizeof(gid_t));
    return peer;
}

bool Peer::isIn(gid_t group) const
{
    return gid == group || std::find(groups.begin(), groups.end(), group) != groups.end();
}

std::string Peer::userText() const
{
    std::string text = "uid " + std::to_string(uid);
    if (const passwd *entry = getpwuid(uid))
        text += std::string(" (") + entry->pw_name + ")";
    return text;
}

std::string Peer::command() const
{
    std::string name;
    if (readTextFile("/proc/" + std::to_string(pid) + "/comm", name) != 0)
        return "?";
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}
