// The exported face of the simulated card library, with its call trace.
#include "callguard.h"
#include "plx9052.h"
#include "simcards.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using vorda::guarded;

struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};

SimCards &cards()
{
    static SimCards instance(simConfigFromEnvironment());
    return instance;
}

// VORDA_SIM_TRACE names a file that gets one line per call, flushed at once
// so that a test can read it while the program still runs.
std::FILE *traceFile()
{
    static const std::unique_ptr<std::FILE, FileCloser> file([] {
        const char *path = std::getenv("VORDA_SIM_TRACE");
        // Not left open in a program the traced one starts.
        return path && *path ? std::fopen(path, "ae") : nullptr;
    }());
    return file.get();
}

[[gnu::format(printf, 1, 2)]] void trace(const char *format, ...)
{
    std::FILE *file = traceFile();
    if (!file)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(file, format, arguments);
    va_end(arguments);
    std::fputc('\n', file);
    std::fflush(file);
}

} // namespace

extern "C" {

int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId)
{
    return guarded<int16_t>(0, [&] {
        const int16_t count = cards().count(vendorId, deviceId);
        trace("PLX9052_CountCards %d %d -> %d", vendorId, deviceId, count);
        return count;
    });
}

int16_t PLX9052_Open(
    int32_t *handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t reserved)
{
    return guarded<int16_t>(0, [&] {
        const int32_t handle = handleSlot ? cards().open(vendorId, deviceId, cardIndex) : 0;
        if (handle != 0)
            *handleSlot = handle;
        const int16_t result = handle != 0 ? 1 : 0;
        trace("PLX9052_Open %d %d %d %d -> %d handle %d", vendorId, deviceId, cardIndex, reserved,
            result, handle);
        return result;
    });
}

int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset)
{
    return guarded<int16_t>(-1, [&] {
        const auto word = static_cast<int16_t>(cards().read(handle, region, offset));
        trace("PLX9052_ReadWord %d %d %d -> %d", handle, region, offset, word);
        return word;
    });
}

void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value)
{
    guarded(0, [&] {
        cards().write(handle, region, offset, static_cast<uint16_t>(value & 0xFFFF));
        trace("PLX9052_WriteWord %d %d %d %d", handle, region, offset, value);
        return 0;
    });
}

void PLX9052_Close(int32_t handle)
{
    guarded(0, [&] {
        cards().close(handle);
        trace("PLX9052_Close %d", handle);
        return 0;
    });
}

// Traced only when it gives a reason, so that a trace without failures holds
// the five functions' calls alone.
const char *PLX9052_TakeError(int32_t handle)
{
    return guarded<const char *>(nullptr, [&] {
        const char *reason = cards().takeError(handle);
        if (reason)
            trace("PLX9052_TakeError %d -> %s", handle, reason);
        return reason;
    });
}

// Not traced: it reaches no card, and the window asks at every start, so a
// trace keeps to the calls that the card sees.
const char *PLX9052_DescribeCard(int32_t vendorId, int32_t deviceId, int32_t cardIndex)
{
    return guarded<const char *>(
        nullptr, [&] { return cards().describe(vendorId, deviceId, cardIndex); });
}

int16_t PLX9052_ReadRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t *value)
{
    return guarded<int16_t>(0, [&] {
        uint32_t read = 0;
        const bool done = value && cards().readRegion(handle, region, offset, width, read);
        if (done)
            *value = read;
        trace("PLX9052_ReadRegion %d %d %d %d -> %d value %u", handle, region, offset, width,
            done ? 1 : 0, read);
        return int16_t(done ? 1 : 0);
    });
}

int16_t PLX9052_WriteRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value)
{
    return guarded<int16_t>(0, [&] {
        const bool done = cards().writeRegion(handle, region, offset, width, value);
        trace("PLX9052_WriteRegion %d %d %d %d %u -> %d", handle, region, offset, width, value,
            done ? 1 : 0);
        return int16_t(done ? 1 : 0);
    });
}

// A simulated card's interrupt comes only from the program's own calls, so
// the wait ends at once: nothing else could assert it meanwhile.
int16_t PLX9052_WaitInterrupt(int32_t handle, int32_t timeoutMs)
{
    return guarded<int16_t>(-1, [&] {
        const int16_t seen = cards().interruptAsserted(handle);
        trace("PLX9052_WaitInterrupt %d %d -> %d", handle, timeoutMs, seen);
        return seen;
    });
}

} // extern "C"
