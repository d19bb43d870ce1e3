#pragma once

#include "broker.h"

// tarnwell-broker's command line, from settings as defaults:
//   tarnwell-broker [--socket PATH] [--devices FOLDER] [--vfio FOLDER] [--group NAME]
//       serves until SIGTERM, SIGINT or SIGHUP
//   tarnwell-broker --sessions [--socket PATH]
//       asks the running broker for its sessions and prints them, one a line
// Returns the exit status: 0, 1 on failure, 2 for a wrong command line.
int brokerMain(int argc, char **argv, BrokerSettings settings);
