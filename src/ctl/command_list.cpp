#include "commands.h"

#include "carddescription.h"
#include "numbers.h"
#include "shown.h"

#include <algorithm>

namespace {

// "0000:03:00.0  card 0: slot 3, ...": the address first, as lspci puts it,
// and nothing the library told able to start a line of its own.
std::string listLine(int card, const CardDescription &described, int region)
{
    if (described.address.empty())
        return shown(cardListLine(card, described, region));
    const std::string line = describeLine(described, region);
    const std::size_t rest = described.address.size() + 2;
    return shown(described.address) + "  card " + hexText(static_cast<uint32_t>(card)) + ": "
        + (line.size() > rest ? shown(line.substr(rest))
                              : std::string("described by address alone"));
}

} // namespace

int runList(const Invocation &invocation, CardApi &cards, DescribedCards &descriptions,
    const std::vector<CardPlace> &places, Output &output)
{
    const int region = invocation.region;
    const std::string library = cards.loadedFile();
    for (std::size_t index = 0; index < places.size(); ++index) {
        const int card = static_cast<int>(index);
        if (invocation.cards.address && !invocation.cards.address->matches(places[index].address))
            continue;
        if (invocation.cards.slot && places[index].slot != *invocation.cards.slot)
            continue;
        const CardDescription &described = descriptions.of(card);
        if (!output.json()) {
            output.print(listLine(card, described, region));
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
        output.print("library: " + shown(library));
    return 0;
}
