#include "brokerfallback.h"

#include "brokeredaccess.h"
#include "report.h"

#include <string>
#include <vector>

namespace {

void say(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        report({}, line);
}

} // namespace

AccessMethod withBrokerFallback(const AccessMethod &method, const std::filesystem::path &socket)
{
    const BrokerRequest::Method brokered
        = method.name == "vfio" ? BrokerRequest::Method::Vfio : BrokerRequest::Method::ResourceFile;
    return {method.name, method.claims,
        [open = method.open, brokered, socket](const std::filesystem::path &deviceFolder,
            const DeviceIdentity &identity) -> std::unique_ptr<CardAccess> {
            std::unique_ptr<CardAccess> access;
            std::vector<std::string> directReasons;
            {
                const ReportCapture capture;
                access = open(deviceFolder, identity);
                directReasons = capture.lines();
            }
            if (access) {
                say(directReasons);
                return access;
            }
            BrokeredOpen viaBroker = openThroughBroker(deviceFolder, identity, brokered, socket);
            if (viaBroker.access)
                return std::move(viaBroker.access);
            if (!viaBroker.reached)
                say(directReasons);
            else
                report(deviceFolder.filename().string(), viaBroker.reason);
            return nullptr;
        }};
}
