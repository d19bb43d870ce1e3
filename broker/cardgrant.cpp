#include "cardgrant.h"

#include "chip.h"
#include "devicefile.h"
#include "report.h"
#include "resourcetable.h"
#include "textfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

// The captured lines without the device's name, which the client puts in
// front of the reason itself.
std::string reasons(const ReportCapture &capture, const std::string &device)
{
    std::string text;
    for (std::string line : capture.lines()) {
        if (line.starts_with(device + ": "))
            line.erase(0, device.size() + 2);
        text += (text.empty() ? "" : "; ") + line;
    }
    return text.empty() ? "cannot be opened" : text;
}

bool openResourceFile(const std::filesystem::path &deviceFolder, CardGrant &grant)
{
    const std::string device = deviceFolder.filename().string();
    const std::filesystem::path resourceFile = deviceFolder / "resource";
    std::string text;
    if (const int error = readTextFile(resourceFile, text); error != 0) {
        reportSystemError(device, "cannot read", resourceFile, error);
        return false;
    }
    const std::optional<ResourceTable> resources = parseResourceTable(text);
    if (!resources) {
        report(device, "cannot read " + resourceFile.native() + ": not a PCI resource table");
        return false;
    }
    const BarResource &resource = (*resources)[kRegisterRegion];
    if (resource.kind == BarKind::Absent) {
        report(device, "has no BAR " + std::to_string(kRegisterRegion));
        return false;
    }
    const std::filesystem::path path
        = deviceFolder / ("resource" + std::to_string(kRegisterRegion));
    int error = 0;
    grant.handed = openDeviceFile(path, O_RDWR | O_CLOEXEC, error);
    if (!grant.handed) {
        reportSystemError(device, "cannot open", path, error);
        return false;
    }
    const std::optional<uint16_t> command = grant.identity->command();
    const uint16_t needed = resource.kind == BarKind::Io ? DecodingEnable::kIoDecoding
                                                         : DecodingEnable::kMemoryDecoding;
    std::optional<DecodingEnable> decoding
        = DecodingEnable::take(device, deviceFolder, command, needed);
    if (!decoding)
        return false;
    grant.decoding.emplace(std::move(*decoding));
    return true;
}

bool openVfioDevice(const std::filesystem::path &deviceFolder,
    const std::filesystem::path &vfioFolder, CardGrant &grant)
{
    const std::string device = deviceFolder.filename().string();
    grant.group = VfioGroup::join(deviceFolder, vfioFolder);
    if (!grant.group)
        return false;
    grant.handed = grant.group->openDevice(device);
    if (!grant.handed) {
        report(device,
            "cannot open the device in " + grant.group->name() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

GrantResult grantCard(const std::filesystem::path &deviceFolder, BrokerRequest::Method method,
    const std::filesystem::path &vfioFolder)
{
    const std::string device = deviceFolder.filename().string();
    const ReportCapture capture;
    CardGrant grant;
    const std::filesystem::path configFile = deviceFolder / "config";
    int error = 0;
    grant.identity = DeviceIdentity::open(configFile, error);
    if (!grant.identity) {
        reportSystemError(device, "cannot open", configFile, error);
        return {std::nullopt, reasons(capture, device)};
    }
    const bool opened = method == BrokerRequest::Method::Vfio
        ? openVfioDevice(deviceFolder, vfioFolder, grant)
        : openResourceFile(deviceFolder, grant);
    if (!opened)
        return {std::nullopt, reasons(capture, device)};
    if (const int gone = grant.identity->present(); gone != 0) {
        reportSystemError(device, "lost", configFile, gone);
        return {std::nullopt, reasons(capture, device)};
    }
    return {std::move(grant), {}};
}
