#include "commands.h"

#include "carddescription.h"

#include <algorithm>

int runList(const Invocation &invocation, CardApi &cards, int cardCount, Output &output)
{
    const int region = invocation.region;
    const std::string library = cards.loadedFile();
    for (int card = 0; card < std::max(cardCount, 0); ++card) {
        const CardDescription described
            = describeCard(cards, card, invocation.vendorId, invocation.deviceId);
        if (!output.json()) {
            output.print(cardListLine(card, described, region));
            continue;
        }
        JsonLine line;
        line.number("card", card);
        auto optional = [&line](const char *name, const std::string &value) {
            if (value.empty())
                line.null(name);
            else
                line.text(name, value);
        };
        optional("address", described.address);
        optional("slot", described.slot);
        optional("subsystem", described.subsystem);
        optional("revision", described.revision);
        optional("method", described.method);
        line.number("region", region);
        if (const std::optional<CardDescription::Region> shape = described.region(region)) {
            line.text("kind", shape->kind);
            line.number("size", static_cast<int64_t>(shape->size));
        } else {
            line.null("kind").null("size");
        }
        if (const std::optional<bool> on = described.decodes(region))
            line.boolean("decoding", *on);
        else
            line.null("decoding");
        if (described.driver)
            optional("driver", *described.driver);
        else
            line.null("driver");
        line.text("library", library);
        line.text("time", timestampNow());
        output.print(line);
    }
    if (!output.json())
        output.print("library: " + library);
    return 0;
}
