#include "methodtable.h"

#include "brokerfallback.h"
#include "brokerpackets.h"
#include "report.h"
#include "resourcefiles.h"
#include "vfiomethod.h"

#include <unistd.h>
#include <vector>

std::span<const AccessMethod> accessMethods()
{
    static const std::vector<AccessMethod> methods = {
        vfioMethod(),
        resourceFilesMethod(),
    };
    return methods;
}

const AccessMethod *methodFor(
    const std::filesystem::path &deviceFolder, std::span<const AccessMethod> methods)
{
    for (const AccessMethod &method : methods)
        if (method.claims(deviceFolder))
            return &method;
    return nullptr;
}

std::unique_ptr<Card> openCard(
    const std::filesystem::path &deviceFolder, std::span<const AccessMethod> methods)
{
    const AccessMethod *method = methodFor(deviceFolder, methods);
    if (!method) {
        report(deviceFolder.filename().string(), "no access method takes the card");
        return nullptr;
    }
    // Root opens every card itself; anyone else may be handed it.
    if (geteuid() == 0)
        return Card::open(deviceFolder, *method);
    return Card::open(deviceFolder, withBrokerFallback(*method, brokerSocketPath()));
}
