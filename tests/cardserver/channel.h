// The server's end of the client's UNIX socket: whole messages in, with the descriptors that came
// with them, and replies out.
#pragma once

#include "fd.h"
#include "message.h"

#include <optional>
#include <span>
#include <string>

namespace cardserver {

// A listening socket at PATH. It is bound and listening under a name of its own first and then
// renamed to PATH, so that PATH appearing means a client can connect. PATH goes with it.
class Listener
{
public:
    explicit Listener(const std::string &path);
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    Fd accept();

private:
    std::string m_path;
    Fd m_socket;
};

class Channel
{
public:
    explicit Channel(Fd socket);
    // The next request, or nothing when the client closed the socket between messages. Throws
    // when it closes inside one, or sends what cannot start a request.
    std::optional<Message> receive();
    // False when the client has gone.
    bool send(std::span<const std::byte> bytes);

private:
    // Fills BYTES; false on an end of stream before the first byte.
    bool receiveExactly(std::span<std::byte> bytes, std::vector<Fd> &fds);

    Fd m_socket;
};

} // namespace cardserver
