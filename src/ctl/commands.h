#pragma once

#include "arguments.h"
#include "cardapi.h"
#include "carddescription.h"
#include "cardsession.h"
#include "describedcards.h"
#include "output.h"

#include <cstdio>
#include <string>
#include <vector>

// One command on one counted card: the region and the reach checked against
// what the library tells of the card, the card held for the command's time.
int runOneCard(const Invocation &invocation, CardApi &cards, DescribedCards &descriptions,
    int32_t cardIndex, Output &output, std::FILE *err);
// The command on each chosen card in turn, each held and released before the
// next; with --all a closing table (or its JSON lines), with --report the
// run as JUnit XML. 0 when every card passed.
int runBatch(const Invocation &invocation, CardApi &cards, DescribedCards &descriptions,
    const std::vector<int> &chosen, Output &output, std::FILE *err);

// A width the library cannot serve, found at the first access, which then
// reached nothing: the reason once, and the status of a usage error.
int refused(const CardSession &card, Output &output);

// The commands once the library is loaded and the arguments are checked
// against the card. Each returns the exit status: 0 when everything asked
// for succeeded, 1 when an access failed or the test found a fault.
// places: one per counted card; -s and --slot narrow the list.
int runList(const Invocation &invocation, CardApi &cards, DescribedCards &descriptions,
    const std::vector<CardPlace> &places, Output &output);
int runRead(const Invocation &invocation, CardSession &card, Reach reach, Output &output);
int runWrite(const Invocation &invocation, CardSession &card, Reach reach, Output &output);
int runDump(const Invocation &invocation, CardSession &card, Reach reach, Output &output);
int runCompare(const Invocation &invocation, CardSession &card, Output &output);
int runTest(const Invocation &invocation, CardSession &card, const CardDescription &described,
    Reach reach, Output &output);
// Puts a journal back on the card it names, found among the counted cards
// by its address, refusing a card there that the journal does not name.
int runRestore(const Invocation &invocation, CardApi &cards, Output &output);
// write --dry-run: what would be written, before any card is opened.
int runDryWrite(const Invocation &invocation, Reach reach, Output &output);
int runWatch(const Invocation &invocation, CardSession &card, Reach reach, Output &output);
