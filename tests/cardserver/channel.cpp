#include "channel.h"

#include "wire.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>

namespace cardserver {

namespace {

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

sockaddr_un addressOf(const std::string &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error(path + ": too long for a UNIX socket's name");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

} // namespace

Listener::Listener(const std::string &path)
    : m_path(path)
    , m_socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (!m_socket.valid())
        fail("socket");
    const std::string staging = path + ".binding";
    const sockaddr_un address = addressOf(staging);
    if (::bind(m_socket.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        fail(staging);
    if (::listen(m_socket.get(), 1) != 0 || ::rename(staging.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(staging.c_str());
        errno = error;
        fail(path);
    }
}

Listener::~Listener()
{
    ::unlink(m_path.c_str());
}

Fd Listener::accept()
{
    int client;
    do
        client = ::accept4(m_socket.get(), nullptr, nullptr, SOCK_CLOEXEC);
    while (client < 0 && errno == EINTR);
    if (client < 0)
        fail("accept");
    return Fd(client);
}

Channel::Channel(Fd socket)
    : m_socket(std::move(socket))
{ }

bool Channel::receiveExactly(std::span<std::byte> bytes, std::vector<Fd> &fds)
{
    size_t done = 0;
    while (done < bytes.size()) {
        iovec part {bytes.data() + done, bytes.size() - done};
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 16)> control {};
        msghdr header {};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control.data();
        header.msg_controllen = control.size();
        const ssize_t received = ::recvmsg(m_socket.get(), &header, MSG_CMSG_CLOEXEC);
        if (received < 0 && errno == EINTR)
            continue;
        if (received < 0)
            fail("reading the client's socket");
        for (cmsghdr *item = CMSG_FIRSTHDR(&header); item; item = CMSG_NXTHDR(&header, item)) {
            if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (item->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(item) + i * sizeof(int), sizeof fd);
                fds.emplace_back(fd);
            }
        }
        if (header.msg_flags & MSG_CTRUNC)
            throw std::runtime_error("the client sent more descriptors than a message carries");
        if (received == 0) {
            if (done == 0)
                return false;
            throw std::runtime_error("the client closed the socket inside a message");
        }
        done += size_t(received);
    }
    return true;
}

std::optional<Message> Channel::receive()
{
    Message message;
    std::array<std::byte, wire::headerSize> header;
    if (!receiveExactly(header, message.fds))
        return std::nullopt;
    const auto decoded = decodeRequestHeader(header);
    if (!decoded)
        throw std::runtime_error("the client sent a header that starts no request");
    message.header = *decoded;
    message.body.resize(decoded->size - wire::headerSize);
    if (!message.body.empty() && !receiveExactly(message.body, message.fds))
        throw std::runtime_error("the client closed the socket inside a message");
    return message;
}

bool Channel::send(std::span<const std::byte> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent
            = ::send(m_socket.get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EPIPE || errno == ECONNRESET))
            return false;
        if (sent < 0)
            fail("writing the client's socket");
        done += size_t(sent);
    }
    return true;
}

} // namespace cardserver
