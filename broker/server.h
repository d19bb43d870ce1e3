#pragma once

#include "broker.h"
#include "filedescriptor.h"

// Serves the broker's requests on the listening socket, one thread, until
// SIGTERM, SIGINT or SIGHUP: each connection sends one request and is
// answered; one that was handed a card holds it until it closes, and every
// session still held when the server stops ends then. Returns the exit status.
int serve(Broker &broker, const FileDescriptor &listener);
