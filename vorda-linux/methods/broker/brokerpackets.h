#pragma once

#include "filedescriptor.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// The card broker's connection is a SOCK_SEQPACKET socket: each request and
// each answer is one packet, whole or not at all, and an answer may carry
// one descriptor (SCM_RIGHTS).

// Where the broker listens: VORDA_BROKER_SOCKET for a test's own broker
// (never with raised privileges), else the socket systemd holds for it.
std::filesystem::path brokerSocketPath();
inline constexpr const char *kBrokerSocket = "/run/tarnwell-broker.socket";

// A connection to the broker at path, close-on-exec; empty, with errno
// telling why, when it cannot be made.
FileDescriptor connectToBroker(const std::filesystem::path &path);

// 0, or the errno of the failed send. descriptor is -1 for none.
int sendPacket(int socket, std::string_view text, int descriptor = -1);

// One packet of at most limit bytes into text, and the descriptor it
// carried, if any, close-on-exec. 0; ECONNRESET when the peer has closed;
// EMSGSIZE for a longer packet; else the errno of the failed receive.
int receivePacket(int socket, std::string &text, FileDescriptor &descriptor, std::size_t limit);
