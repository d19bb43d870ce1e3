#pragma once

#include "deviceidentity.h"
#include "filedescriptor.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

// One owner of a card across processes: an exclusive flock(2) on the
// device's own `config` file, which every user can open and which names
// the device for as long as it lives, so root, the window and the command
// are held to it alike, whatever method reaches the card. Every handle of
// the device in this process shares the one lock; it goes with the last.
// A program that does not use the library is not held by it, but can take
// the same lock (flock(1) on the file) to keep out of the way.
class CardLock
{
public:
    // The process's lock on the device, taken now if it holds none; nothing,
    // with reason naming the holder where /proc/locks tells it, when another
    // process holds the card.
    static std::shared_ptr<CardLock> take(const std::string &device,
        const std::filesystem::path &configFile, DeviceIdentity::Key key, std::string &reason);

    // The lock this process holds on the card with key, if any.
    static std::shared_ptr<CardLock> held(DeviceIdentity::Key key);

    explicit CardLock(FileDescriptor file)
        : m_file(std::move(file))
    { }

    // The locked open file, which the card broker is sent so that it holds
    // the lock for as long as its session gives the card back.
    int descriptor() const { return m_file.get(); }

private:
    FileDescriptor m_file;
};

// The process that holds a flock on the file with this identity, from the
// text of /proc/locks; nothing when no line names it.
std::optional<pid_t> flockHolder(const std::string &procLocks, DeviceIdentity::Key key);
