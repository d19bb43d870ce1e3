/* The functions of the card-access library libvorda.so: the five that every
 * such library has, and the optional ones from PLX9052_TakeError on, which
 * ours add and the programs use only where the library has them (a program
 * looks each up by name, and a library without one is no error). Shared by
 * the programs, which load them at run time, and by our own libraries, which
 * export exactly these. */
#ifndef TARNWELL_PLX9052_H
#define TARNWELL_PLX9052_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId);
int16_t PLX9052_Open(
    int32_t *handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t reserved);
int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset);
void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value);
void PLX9052_Close(int32_t handle);

/* The reason for the most recent failed read or write on the handle that has
 * not been taken yet, or NULL; taking it clears it. The text names the device
 * and stays valid until the next call into the library. Each library runs
 * one call at a time, whatever thread makes it. */
const char *PLX9052_TakeError(int32_t handle);

/* What tells the cardIndex-th card of the latest PLX9052_CountCards for these
 * IDs from the others, or NULL when there is no such card. Opens nothing and
 * touches no register of the card. One field a line, "name=value\n", in no
 * fixed order; a field the library does not know is left out, and a caller
 * skips names it does not know. A value is escaped as in C, so that a name
 * from the system (a slot's, a driver's) can neither end its field nor start
 * another: a backslash comes doubled, a newline, tab and carriage return as
 * "\n", "\t" and "\r", every other byte below 0x20 and 0x7F as "\xHH"
 * (two hexadecimal digits); nothing else is escaped, "=" in a value included,
 * as the first "=" of a line ends its name. The fields:
 *   address    the PCI address, "0000:03:00.0"
 *   slot       the name of the slot that holds the card (/sys/bus/pci/slots)
 *   subsystem  subsystem vendor and device, "10b5:2905"
 *   revision   the revision ID, two hexadecimal digits, "02"
 *   method     how it is reached: "resource files", "vfio" or "simulated"
 *   regionN    region N (0-5), one field for each the card has: its kind and
 *              its size in bytes, decimal: "memory 256", "io 128"
 *   driver     the kernel driver bound to it; empty when none is
 *   decoding   the kinds of region the card answers now, "memory io",
 *              "memory", "io" or "none"
 * The text stays valid until the next call into the library. */
const char *PLX9052_DescribeCard(int32_t vendorId, int32_t deviceId, int32_t cardIndex);

/* A read or write of width bytes (1, 2 or 4) at offset of region: the
 * bridge's 32-bit registers whole, and the single bytes of a byte lane. The
 * offset is a multiple of width and the access lies wholly inside the
 * region. The value is in the low width bytes; a read clears the others.
 * Both give 1 when done and 0 when not, the reason then through
 * PLX9052_TakeError; a read that fails leaves *value alone. */
int16_t PLX9052_ReadRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t *value);
int16_t PLX9052_WriteRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value);

/* Waits up to timeoutMs milliseconds (0: only looks) for the card's
 * interrupt. The first call on a handle connects the card's interrupt to
 * the library, and from then on every interrupt counts until a call sees
 * it. Gives 1 when an interrupt came since the previous call or while
 * waiting, 0 when none came in time, and -1, the reason through
 * PLX9052_TakeError, when the card's interrupt cannot reach the program the
 * way the card is reached (resource files carry none). Once an interrupt is
 * seen the card's line stays masked until the next call, so that the caller
 * can clear its cause first; one still asserted then is seen at once. */
int16_t PLX9052_WaitInterrupt(int32_t handle, int32_t timeoutMs);

#ifdef __cplusplus
}
#endif

#endif
