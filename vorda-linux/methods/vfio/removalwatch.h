#pragma once

#include "filedescriptor.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

// Waits, on a thread of its own, for the kernel's request that a device be
// given back (an eventfd that vfio-pci signals when the device is to be
// removed), so that the card lets go at once, whether or not the program is
// calling the library at the time. The kernel's `remove` waits until then.
class RemovalWatch
{
public:
    // Nothing, with errno telling why, when the thread cannot be started.
    // onRequest runs once, on the watching thread. A wait that fails ends the
    // watch with a line on stderr naming device.
    static std::unique_ptr<RemovalWatch> start(
        std::string device, int requestEvent, std::function<void()> onRequest);

    // Stops the thread; if onRequest is running, after it has returned.
    ~RemovalWatch();
    RemovalWatch(const RemovalWatch &) = delete;
    RemovalWatch &operator=(const RemovalWatch &) = delete;

private:
    explicit RemovalWatch(FileDescriptor stopEvent)
        : m_stopEvent(std::move(stopEvent))
    { }

    FileDescriptor m_stopEvent;
    std::thread m_thread;
};
