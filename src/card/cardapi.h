#pragma once

#include "chip.h"

#include <cstdint>
#include <string>

// The card library as the program sees it: the five calls every library has
// and the optional ones of plx9052.h (their defaults are the answers for a
// library that lacks them), so that start-up, the commands and shutdown can
// run against the loaded library or a test's fake.
class CardApi
{
public:
    virtual ~CardApi() = default;

    virtual int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId) = 0;
    virtual int16_t PLX9052_Open(int32_t &handleSlot, int32_t vendorId, int32_t deviceId,
        int32_t cardIndex, int32_t reserved)
        = 0;
    virtual int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset) = 0;
    virtual void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value)
        = 0;
    virtual void PLX9052_Close(int32_t handle) = 0;
    // nullptr where the library does not tell; see plx9052.h.
    virtual const char *PLX9052_TakeError(int32_t) { return nullptr; }
    // nullptr where the library does not describe its cards; see plx9052.h.
    virtual const char *PLX9052_DescribeCard(int32_t, int32_t, int32_t) { return nullptr; }
    // kAbsent where the library lacks the function; else its answer, see
    // plx9052.h, which is never kAbsent.
    static constexpr int16_t kAbsent = -2;
    virtual int16_t PLX9052_ReadRegion(int32_t, int32_t, int32_t, int32_t, uint32_t *)
    {
        return kAbsent;
    }
    virtual int16_t PLX9052_WriteRegion(int32_t, int32_t, int32_t, int32_t, uint32_t)
    {
        return kAbsent;
    }
    virtual int16_t PLX9052_WaitInterrupt(int32_t, int32_t) { return kAbsent; }

    // The absolute path of the library file that serves the calls, once it
    // is loaded; empty before, and for calls served by no file.
    virtual std::string loadedFile() const { return {}; }
};
