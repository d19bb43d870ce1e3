#include "devicedescription.h"

#include "describedvalue.h"
#include "devicefile.h"
#include "deviceidentity.h"
#include "devicelink.h"
#include "idfile.h"
#include "methodtable.h"
#include "resourcetable.h"
#include "slotlisting.h"
#include "textfile.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// An ID file's number, or nothing.
std::optional<uint16_t> idFile(const FileDescriptor &folder, const char *name)
{
    int error = 0;
    return readIdFileIn(folder, name, error);
}

std::string hexDigits(unsigned long value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*lx", width, value);
    return text;
}

} // namespace

std::string describeDevice(const std::filesystem::path &deviceFolder, const SlotListing &slots,
    std::span<const AccessMethod> methods)
{
    const std::string address = deviceFolder.filename().string();
    // The files below are read from the folder held open; where it cannot
    // be opened, each read fails and its field is left out.
    const FileDescriptor folder = openDeviceFolder(deviceFolder);
    std::string text = "address=" + address + "\n";
    if (const std::optional<std::string> slot = slots.slotOf(address))
        text += "slot=" + describedValue(*slot) + "\n";
    const std::optional<uint16_t> subsystemVendor = idFile(folder, "subsystem_vendor");
    const std::optional<uint16_t> subsystemDevice = idFile(folder, "subsystem_device");
    if (subsystemVendor && subsystemDevice)
        text += "subsystem=" + hexDigits(*subsystemVendor, 4) + ":" + hexDigits(*subsystemDevice, 4)
            + "\n";
    if (const std::optional<uint16_t> revision = idFile(folder, "revision");
        revision && *revision <= 0xFF)
        text += "revision=" + hexDigits(*revision, 2) + "\n";
    if (const AccessMethod *method = methodFor(deviceFolder, methods))
        text += "method=" + method->name + "\n";

    std::string resources;
    if (readTextFileIn(folder, "resource", resources) == 0) {
        if (const std::optional<ResourceTable> table = parseResourceTable(resources)) {
            for (int index = 0; index < kBarCount; ++index) {
                const BarResource &bar = (*table)[static_cast<std::size_t>(index)];
                if (bar.kind == BarKind::Absent)
                    continue;
                text += "region" + std::to_string(index) + "="
                    + (bar.kind == BarKind::Io ? "io " : "memory ") + std::to_string(bar.length)
                    + "\n";
            }
        }
    }

    text += "driver=" + describedValue(driverOf(deviceFolder)) + "\n";

    int openError = 0;
    if (const std::optional<DeviceIdentity> identity = DeviceIdentity::openIn(folder, openError)) {
        if (const std::optional<uint16_t> command = identity->command()) {
            // Bit 0 of the command register lets I/O through, bit 1 memory.
            const bool io = *command & 0x1;
            const bool memory = *command & 0x2;
            text += std::string("decoding=")
                + (memory && io  ? "memory io"
                        : memory ? "memory"
                        : io     ? "io"
                                 : "none")
                + "\n";
        }
    }
    return text;
}
