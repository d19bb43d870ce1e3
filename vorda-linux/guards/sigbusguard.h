#pragma once

#include <cstdint>

// The kernel answers a load or store through a mapping that it has withdrawn
// (a driver claimed the card's region, with CONFIG_IO_STRICT_DEVMEM) with
// SIGBUS. These make one access of 1, 2 or 4 bytes (width) to a mapped BAR,
// at any alignment, so that such a SIGBUS fails the access instead of ending
// the process; the 16-bit ones are the width of 2.
//
// Only a SIGBUS that the kernel raises on this thread, at the accessed bytes,
// while the access runs is taken. Every other one goes to whatever handled
// SIGBUS before the guard was put in place at the first guarded access, and
// where that was the default action, the process ends as it would have.
// Handlers installed for SIGBUS after that first access take the guard's place.

// False when the access raised SIGBUS.
bool guardedLoad(unsigned char *address, int width, uint32_t &value);
bool guardedStore(unsigned char *address, int width, uint32_t value);
bool guardedLoad(unsigned char *address, uint16_t &word);
bool guardedStore(unsigned char *address, uint16_t value);
