#include "listeningsocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// sd_listen_fds: the first passed descriptor is 3.
constexpr int kFirstPassed = 3;

bool passedBySystemd()
{
    const char *pid = std::getenv("LISTEN_PID");
    const char *count = std::getenv("LISTEN_FDS");
    return pid && count && std::string_view(count) == "1"
        && std::strtol(pid, nullptr, 10) == static_cast<long>(getpid());
}

std::string systemError(const std::string &action)
{
    return action + ": " + std::strerror(errno);
}

} // namespace

ListeningSocket::~ListeningSocket()
{
    if (!m_bound.empty())
        unlink(m_bound.c_str());
}

ListeningSocket::ListeningSocket(ListeningSocket &&other) noexcept
    : m_descriptor(std::move(other.m_descriptor))
    , m_bound(std::exchange(other.m_bound, {}))
{ }

ListeningSocket ListeningSocket::open(const std::filesystem::path &path, std::string &error)
{
    ListeningSocket opened;
    if (passedBySystemd()) {
        unsetenv("LISTEN_PID");
        unsetenv("LISTEN_FDS");
        unsetenv("LISTEN_FDNAMES");
        int type = 0;
        socklen_t length = sizeof type;
        if (getsockopt(kFirstPassed, SOL_SOCKET, SO_TYPE, &type, &length) != 0
            || type != SOCK_SEQPACKET) {
            error = "the socket systemd passed is not a SOCK_SEQPACKET socket "
                    "(ListenSequentialPacket=)";
            return opened;
        }
        fcntl(kFirstPassed, F_SETFD, FD_CLOEXEC);
        opened.m_descriptor = FileDescriptor(kFirstPassed);
        return opened;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        error = path.native() + ": too long for a socket's path";
        return opened;
    }
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    struct stat status;
    if (lstat(path.c_str(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode)) {
            error = path.native() + " is there and is not a socket";
            return opened;
        }
        if (unlink(path.c_str()) != 0) {
            error = systemError("cannot remove the stale socket " + path.native());
            return opened;
        }
    }
    FileDescriptor listener(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!listener) {
        error = systemError("cannot make a socket");
        return opened;
    }
    if (bind(listener.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        error = systemError("cannot bind " + path.native());
        return opened;
    }
    opened.m_bound = path;
    if (chmod(path.c_str(), 0666) != 0 || listen(listener.get(), 64) != 0) {
        error = systemError("cannot listen on " + path.native());
        return opened;
    }
    opened.m_descriptor = std::move(listener);
    return opened;
}
