#pragma once

#include "accessmethod.h"

#include <filesystem>

// The method as a process without root takes it: the card is opened
// directly where the process may (a tree of its own, a file given to it),
// else the card broker at socket is asked for it by the method's name. The
// direct open's reasons are said only when no broker answers; a broker's
// refusal is said in its place.
AccessMethod withBrokerFallback(const AccessMethod &method, const std::filesystem::path &socket);
