#pragma once

#include "arguments.h"
#include "carddescription.h"
#include "cardsession.h"
#include "output.h"

// The commands on the bridge itself rather than on a region's words: its
// registers, its serial EEPROM and its interrupt. Each returns the exit
// status as the other commands do.
int runRegs(CardSession &card, const CardDescription &described, Output &output);
int runEepromRead(const Invocation &invocation, CardSession &card, Output &output);
int runEepromVerify(const Invocation &invocation, CardSession &card, Output &output);
int runEepromWrite(const Invocation &invocation, CardSession &card,
    const CardDescription &described, Output &output);
int runEepromReload(CardSession &card, Output &output);
int runIrq(const Invocation &invocation, CardSession &card, Output &output);

bool isBridgeCommand(Command command);
// Opens the card and runs the bridge command on it.
int runBridgeCommand(const Invocation &invocation, CardApi &cards, const CardDescription &described,
    int32_t cardIndex, Output &output, std::FILE *err);

// write's refusal of the bridge's own registers without --yes; empty when
// the write may go on.
std::string registerWriteRefusal(const Invocation &invocation);
