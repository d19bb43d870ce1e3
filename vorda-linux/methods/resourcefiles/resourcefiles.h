#pragma once

#include "accessmethod.h"

// The card's sysfs resourceN files, one per BAR: mapped for a memory BAR,
// read and written for an I/O BAR, and read and written in place for a
// regular file standing for a BAR in a captured or built tree. Takes every
// card, so it stands last in the table. Opening turns the device's decoding
// on where it is off, shared by every handle of the device in this process
// and given back when the last of them closes.
AccessMethod resourceFilesMethod();
