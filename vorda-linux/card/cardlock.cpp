#include "cardlock.h"

#include "devicefile.h"
#include "report.h"
#include "sharedtable.h"
#include "textfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/sysmacros.h>

namespace {

SharedTable<DeviceIdentity::Key, CardLock> &heldCards()
{
    static SharedTable<DeviceIdentity::Key, CardLock> cards;
    return cards;
}

std::string holderText(DeviceIdentity::Key key)
{
    std::ifstream file("/proc/locks");
    std::stringstream locks;
    locks << file.rdbuf();
    if (!file)
        return "another program";
    const std::optional<pid_t> pid = flockHolder(locks.str(), key);
    if (!pid)
        return "another program";
    std::string name;
    const std::string comm = "/proc/" + std::to_string(*pid) + "/comm";
    if (readTextFile(comm, name) == 0 && !name.empty() && name.back() == '\n')
        name.pop_back();
    return "process " + std::to_string(*pid) + (name.empty() ? "" : " (" + name + ")");
}

} // namespace

std::shared_ptr<CardLock> CardLock::held(DeviceIdentity::Key key)
{
    return heldCards().find(key);
}

std::shared_ptr<CardLock> CardLock::take(const std::string &device,
    const std::filesystem::path &configFile, DeviceIdentity::Key key, std::string &reason)
{
    if (std::shared_ptr<CardLock> lock = held(key))
        return lock;
    int error = 0;
    FileDescriptor file = openDeviceFile(configFile, O_RDONLY, error);
    if (!file) {
        reason = device + ": cannot open " + configFile.native() + ": " + errorText(error);
        return nullptr;
    }
    while (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            reason = device + ": in use by " + holderText(key) + ", which holds the lock on "
                + configFile.native();
        else
            reason = device + ": cannot lock " + configFile.native() + ": " + errorText(errno);
        return nullptr;
    }
    auto lock = std::make_shared<CardLock>(std::move(file));
    heldCards().add(key, lock);
    return lock;
}

std::optional<pid_t> flockHolder(const std::string &procLocks, DeviceIdentity::Key key)
{
    // "1: FLOCK  ADVISORY  WRITE 4242 00:17:1234 0 EOF"; a line with "->"
    // after the number is a waiter, not the holder.
    std::istringstream lines(procLocks);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind) || kind != "FLOCK"
            || !(fields >> mode >> access >> pid >> file))
            continue;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        char end = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu%c", &major, &minor, &inode, &end) != 3)
            continue;
        if (makedev(major, minor) == key.fileSystem && inode == key.inode && pid > 0)
            return static_cast<pid_t>(pid);
    }
    return std::nullopt;
}
