#include "registerlines.h"

#include "bridgedecode.h"
#include "cardport.h"

void printFindings(Output &output, const std::vector<Finding> &findings)
{
    if (output.json()) {
        for (const Finding &finding : findings) {
            JsonLine line = output.cardLine();
            line.text("finding", finding.code).text("text", finding.text);
            output.print(line);
        }
        return;
    }
    if (findings.empty()) {
        output.print("findings: none");
        return;
    }
    output.print("findings:");
    for (const Finding &finding : findings)
        output.print("  - " + finding.text);
}

namespace {

// An image's words for the bits the chip itself drives (an input's status,
// the EEPROM's data out and presence) load nothing: they are not shown.
void dropChipDrivenMeanings(std::vector<DecodedRegister> &decoded)
{
    for (DecodedRegister &reg : decoded)
        for (RegisterField &field : reg.fields)
            if (field.name == "lint1_status" || field.name == "lint2_status"
                || field.name == "eeprom_data_out" || field.name == "eeprom_present")
                field.meaning.clear();
}

} // namespace

void printRegisters(Output &output, const BridgeRegisters &registers, int region,
    const std::vector<Finding> &findings)
{
    std::vector<DecodedRegister> decoded = decodeBridge(registers);
    if (region < 0)
        dropChipDrivenMeanings(decoded);
    if (output.json()) {
        for (const DecodedRegister &reg : decoded) {
            JsonLine fields;
            for (const RegisterField &field : reg.fields)
                fields.number(field.name, field.value);
            JsonLine line = output.cardLine();
            line.text("register", reg.name)
                .number("offset", reg.offset)
                .number("value", reg.value)
                .object("fields", fields)
                .text("meaning", meaningLine(reg));
            output.print(line);
        }
        for (int space = 0; space < plx9052::kLocalSpaces; ++space) {
            const LocalSpace local = localSpace(registers, space);
            JsonLine line = output.cardLine();
            line.number("local_space", space)
                .number("space_region", space + plx9052::kFirstLocalSpaceRegion)
                .boolean("used", local.range.used)
                .boolean("enabled", local.base.enabled)
                .text("kind", local.range.io ? "io" : "memory")
                .number("size", static_cast<int64_t>(local.range.size))
                .number("local_base", local.base.localBase)
                .number("bus_width", local.cycles.widthBits)
                .boolean("big_endian", local.cycles.bigEndian)
                .number("prefetch", local.cycles.prefetchLongwords);
            output.print(line);
        }
    } else {
        if (region >= 0)
            output.print("registers read through " + registerRegionName(region) + ":");
        for (const DecodedRegister &reg : decoded) {
            std::string name = reg.name;
            name.resize(8, ' ');
            output.print(name + hex32(reg.value) + "  " + meaningLine(reg));
        }
        for (int space = 0; space < plx9052::kLocalSpaces; ++space)
            output.print(localSpaceLine(localSpace(registers, space)));
    }
    printFindings(output, findings);
}
