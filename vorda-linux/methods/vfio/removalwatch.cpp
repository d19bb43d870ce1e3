#include "removalwatch.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace {

void watch(int requestEvent, int stopEvent, const std::function<void()> &onRequest)
{
    pollfd events[] = {{requestEvent, POLLIN, 0}, {stopEvent, POLLIN, 0}};
    for (;;) {
        if (poll(events, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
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

std::unique_ptr<RemovalWatch> RemovalWatch::start(int requestEvent, std::function<void()> onRequest)
{
    FileDescriptor stopEvent(eventfd(0, EFD_CLOEXEC));
    if (!stopEvent)
        return nullptr;
    std::unique_ptr<RemovalWatch> watcher(new RemovalWatch(std::move(stopEvent)));
    try {
        watcher->m_thread
            = std::thread(watch, requestEvent, watcher->m_stopEvent.get(), std::move(onRequest));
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
