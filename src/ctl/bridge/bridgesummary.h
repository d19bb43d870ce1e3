#pragma once

#include "cardapi.h"

#include <string>

// What matters most of a card's bridge, in one line for the window's status
// line: whether local space 1 (region 3) is set up and enabled, its bus
// width, and whether the registers came from the serial EEPROM. "local
// space 1 enabled, 16-bit bus; EEPROM present". Reads four registers of
// region 0, or region 1 where region 0 answers nothing, through
// PLX9052_ReadRegion alone: empty where the library lacks it, so that a
// library of the five functions is asked nothing more at start.
std::string bridgeSummary(CardApi &cards, int32_t handle);
