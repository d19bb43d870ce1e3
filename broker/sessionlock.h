#pragma once

#include "filedescriptor.h"

#include <filesystem>
#include <string>

// A session holds the card's own lock, the flock on its `config` file that
// every user of the card library takes, from the request until the card has
// been given back. The member sends its locked descriptor with the request;
// the broker keeps that same open file, so the lock outlives the member by as
// long as the give-back takes, and nobody opens the card in between.

// Why lock may not be kept as the lock of the card at deviceFolder, or ""
// when it is now held through it: it must be that card's config file, and
// no other open of the file may hold its lock.
std::string sessionLockRefusal(
    const std::filesystem::path &deviceFolder, const FileDescriptor &lock);
