#include "bridgecommands.h"

#include "bridgefiles.h"
#include "cardeeprom.h"
#include "eepromfile.h"
#include "eepromlines.h"

int runEepromRead(const Invocation &invocation, CardSession &card, Output &output)
{
    CardEeprom eeprom(card);
    const EepromContents contents = eeprom.read();
    if (!contents.words) {
        output.reasonOnce(contents.error);
        if (contents.absent && !output.json())
            output.print("EEPROM: none answers; the registers hold the chip's defaults");
        return 1;
    }
    if (!output.json())
        output.print("EEPROM read through " + registerRegionName(eeprom.port()->region()) + ", "
            + std::to_string(contents.words->size()) + " words:");
    printImage(output, *contents.words, invocation.vendorId, invocation.deviceId);
    if (invocation.file.empty())
        return 0;
    std::string error;
    if (!writeTextFile(invocation.file,
            eepromFileText(*contents.words,
                {"PLX 9052 serial EEPROM: one word a line, hexadecimal; \"#\" starts a comment",
                    "read by tarnwellctl eeprom read at " + timestampNow()}),
            false, error)) {
        output.reasonOnce(error);
        return 1;
    }
    if (output.json()) {
        JsonLine line = output.cardLine();
        line.text("file", invocation.file);
        output.print(line);
    } else {
        output.print("written to " + invocation.file);
    }
    return 0;
}
