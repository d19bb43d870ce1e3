#include "removalwatch.h"

#include "report.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace {

void sayStopped(const std::string &device, const std::string &why)
{
    report(device,
        "stopped watching for the kernel's request to give the card back (" + why
            + "): a removal of the card now waits until the program closes it");
}

void watch(const std::string &device, int requestEvent, int stopEvent,
    const std::function<void()> &onRequest)
{
    pollfd events[] = {{requestEvent, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    for (;;) {
        if (poll(events, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            sayStopped(device, std::string("poll: ") + std::strerror(errno));
            return;
        }
        // A request event that cannot be waited on would wake the loop forever.
        if (events[0].revents & (POLLERR | POLLNVAL)) {
            sayStopped(device, "the request event cannot be waited on");
            return;
        }
        if (events[1].revents != 0)
            return;
        if (events[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t got = read(requestEvent, &count, sizeof count);
            onRequest();
            return;
        }
    }
}

} // namespace

std::unique_ptr<RemovalWatch> RemovalWatch::start(
    std::string device, int requestEvent, std::function<void()> onRequest)
{
    FileDescriptor stopEvent(eventfd(0, EFD_CLOEXEC));
    if (!stopEvent)
        return nullptr;
    std::unique_ptr<RemovalWatch> watcher(new RemovalWatch(std::move(stopEvent)));
    try {
        watcher->m_thread = std::thread(watch, std::move(device), requestEvent,
            watcher->m_stopEvent.get(), std::move(onRequest));
    } catch (const std::system_error &error) {
        errno = error.code().value();
        return nullptr;
    }
    return watcher;
}

RemovalWatch::~RemovalWatch()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_stopEvent.get(), &one, sizeof one);
    if (m_thread.joinable())
        m_thread.join();
}
