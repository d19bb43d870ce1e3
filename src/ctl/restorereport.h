#pragma once

#include "memoryrestore.h"
#include "output.h"

// Each word that did not go back: a line for people, or with --json an
// object with its offset, the word wanted, what was read back (null when
// nothing was) and the reason.
void printWordsNotRestored(const RestoreOutcome &outcome, Output &output);
