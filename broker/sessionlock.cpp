#include "sessionlock.h"

#include "report.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>

std::string sessionLockRefusal(
    const std::filesystem::path &deviceFolder, const FileDescriptor &lock)
{
    const std::filesystem::path config = deviceFolder / "config";
    if (!lock)
        return "the request carries no lock on " + config.native()
            + ": the card library sends the card's lock with its request";
    struct stat sent = {};
    struct stat file = {};
    if (fstat(lock.get(), &sent) != 0 || stat(config.c_str(), &file) != 0
        || sent.st_dev != file.st_dev || sent.st_ino != file.st_ino)
        return "the descriptor sent with the request is not " + config.native();
    // On the open file that already holds the lock this takes nothing new; on
    // any other it fails while the holder lives.
    while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return "is in use: another program holds the lock on " + config.native();
        return "cannot lock " + config.native() + ": " + errorText(errno);
    }
    return {};
}
