#pragma once

#include "cardapi.h"
#include "cardtable.h"

#include <memory>

class Form1;

namespace Module1 {

// The program's start: fills the card table, then either shows a message and
// returns no window, or shows Form1 with the card count and returns it.
std::unique_ptr<Form1> Main(CardApi &cards, CardTable &table);

} // namespace Module1
