#include "brokerpackets.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/auxv.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <vector>

std::filesystem::path brokerSocketPath()
{
    const char *path = std::getenv("VORDA_BROKER_SOCKET");
    if (path && *path && getauxval(AT_SECURE) == 0)
        return path;
    return kBrokerSocket;
}

FileDescriptor connectToBroker(const std::filesystem::path &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return {};
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    FileDescriptor connection(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!connection)
        return {};
    if (connect(connection.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address)
        != 0)
        return {};
    return connection;
}

int sendPacket(int socket, std::string_view text, int descriptor)
{
    iovec part = {const_cast<char *>(text.data()), text.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (descriptor >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr *header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    }
    for (;;) {
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<std::size_t>(sent) == text.size() ? 0 : EMSGSIZE;
        if (errno != EINTR)
            return errno;
    }
}

int receivePacket(int socket, std::string &text, FileDescriptor &descriptor, std::size_t limit)
{
    std::vector<char> bytes(limit + 1);
    iovec part = {bytes.data(), bytes.size()};
    // Room for more than one, so that a peer that sends several has them all
    // closed here rather than left open in this process.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do
        received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        return errno;
    descriptor = FileDescriptor();
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t index = 0; index < count; ++index) {
            int passed;
            std::memcpy(&passed, CMSG_DATA(header) + index * sizeof(int), sizeof passed);
            FileDescriptor held(passed);
            if (!descriptor)
                descriptor = std::move(held);
        }
    }
    if (received == 0)
        return ECONNRESET;
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
        || static_cast<std::size_t>(received) > limit)
        return EMSGSIZE;
    text.assign(bytes.data(), static_cast<std::size_t>(received));
    return 0;
}
