#pragma once

#include "memorytest.h"

#include <string>
#include <vector>

// What the faults of a memory test point to, one sentence each:
//   "data bit D3 stuck at 1 at offset 1A"        one word's bit, one level
//   "data line D3 stuck at 0"                    the bit on every word
//   "data bit D3 unreliable at offset 1A"        seen wrong both ways
//   "address lines A2 and A5 shorted"            words that differ in those
//                                                lines reach the same cell
//   "address line A5 stuck"                      in that line alone
// Data bits come from the walking passes, which read each word right after
// writing it; address lines from the whole-window passes, where a word
// reading another word's own offset was overwritten through it. A word
// with a data fault tells nothing of address lines. An address line is a
// bit of the byte offset. Empty when there are no faults; a fault that none
// of these explains gives "faults that no single data bit or address line
// explains".
std::vector<std::string> diagnoseFaults(const std::vector<Fault> &faults, TestRange range);
