/* The functions of the card-access library libvorda.so: the five that every
 * such library has, and PLX9052_TakeError and PLX9052_DescribeCard, which
 * ours add and the programs use only where the library has them. Shared by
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
 * skips names it does not know:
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

#ifdef __cplusplus
}
#endif

#endif
