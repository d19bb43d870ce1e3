#pragma once

#include "accessmethod.h"
#include "brokerrequest.h"

#include <filesystem>
#include <memory>
#include <string>

// A card that the card broker handed over, by a request on a connection of
// its own: the connection is the session, held as long as any handle of the
// device in this process, and the broker gives the card's decoding back when
// it closes. Through the resource file the card's region 3 alone is reached
// (every other BAR fails as not permitted); through VFIO every BAR of the
// device's descriptor.
struct BrokeredOpen
{
    std::unique_ptr<CardAccess> access;
    // False when no broker answered at socket (none installed, or not
    // running): the reason is then the library's own.
    bool reached = false;
    // Why not, when access is empty: the broker's refusal, or what failed.
    std::string reason;
};

BrokeredOpen openThroughBroker(const std::filesystem::path &deviceFolder,
    const DeviceIdentity &identity, BrokerRequest::Method method,
    const std::filesystem::path &socket);
