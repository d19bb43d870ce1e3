/* The functions of the card-access library libvorda.so: the five that every
 * such library has, and PLX9052_TakeError, which ours add and the program
 * uses only where the library has it. Shared by the program, which loads them
 * at run time, and by our own libraries, which export exactly these. */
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

#ifdef __cplusplus
}
#endif

#endif
