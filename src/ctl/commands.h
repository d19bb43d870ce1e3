#pragma once

#include "arguments.h"
#include "cardapi.h"
#include "cardsession.h"
#include "output.h"

#include <string>
#include <vector>

// The commands once the library is loaded and the arguments are checked
// against the card. Each returns the exit status: 0 when everything asked
// for succeeded, 1 when an access failed or the test found a fault.
// places: one per counted card; -s and --slot narrow the list.
int runList(const Invocation &invocation, CardApi &cards, const std::vector<CardPlace> &places,
    Output &output);
int runRead(CardSession &card, Reach reach, Output &output);
int runWrite(const Invocation &invocation, CardSession &card, Reach reach, Output &output);
int runDump(CardSession &card, Reach reach, Output &output);
int runTest(const Invocation &invocation, CardSession &card, Reach reach, Output &output);
int runWatch(const Invocation &invocation, CardSession &card, Reach reach, Output &output);
