#pragma once

#include "cardchecks.h"
#include "cardgrant.h"
#include "filedescriptor.h"
#include "peer.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct BrokerSettings
{
    std::filesystem::path devices = "/sys/bus/pci/devices";
    std::filesystem::path vfio = "/dev/vfio";
    std::string group = "plxcard";
};

// The broker's answer to one request: the packet to send, the descriptor it
// carries (none for a refusal), and whether the connection now holds a
// session and stays open.
struct BrokerAnswer
{
    std::string text;
    FileDescriptor descriptor;
    bool holdsSession = false;
};

// The card broker's decisions: each request is checked when it comes, against
// the peer and the device as they are then, and a card is handed to one
// session at a time. A session is its connection: when that closes, for any
// reason, end() gives the card back as it was found.
class Broker
{
public:
    explicit Broker(BrokerSettings settings);

    // The answer to packet, received on connection from peer with the
    // descriptor it carried (for an open, the member's lock on the card).
    BrokerAnswer answer(
        int connection, const Peer &peer, std::string_view packet, FileDescriptor carried);
    // The connection has closed; its session, if it had one, ends.
    void end(int connection);

    // One line per session: "<address> <method> pid <pid> (<command>) <user>".
    std::vector<std::string> sessionLines() const;

private:
    struct Session
    {
        std::string address;
        BrokerRequest::Method method;
        Peer peer;
        std::string command;
        // Declared before the grant, so that the card is given back before its lock goes.
        FileDescriptor lock;
        CardGrant grant;
    };

    BrokerAnswer open(
        int connection, const Peer &peer, const BrokerRequest &request, FileDescriptor lock);
    std::string holderText(const Session &session) const;

    BrokerSettings m_settings;
    std::map<int, Session> m_sessions; // by connection
};
