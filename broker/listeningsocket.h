#pragma once

#include "filedescriptor.h"

#include <filesystem>
#include <string>

// The socket the broker listens on: the one systemd passed (socket
// activation, LISTEN_FDS) when it did, else one bound at path, open to
// every user (the broker checks each peer itself), replacing a stale socket
// left there but no other file, and removed again when the broker ends.
class ListeningSocket
{
public:
    // Empty, with the reason in error, on failure.
    static ListeningSocket open(const std::filesystem::path &path, std::string &error);
    ~ListeningSocket();
    ListeningSocket(ListeningSocket &&other) noexcept;
    ListeningSocket &operator=(ListeningSocket &&) = delete;
    ListeningSocket(const ListeningSocket &) = delete;
    ListeningSocket &operator=(const ListeningSocket &) = delete;

    const FileDescriptor &descriptor() const { return m_descriptor; }
    explicit operator bool() const { return bool(m_descriptor); }

private:
    ListeningSocket() = default;

    FileDescriptor m_descriptor;
    std::filesystem::path m_bound; // empty for systemd's
};
