#include "bridgecommands.h"

#include "bridgefiles.h"
#include "cardeeprom.h"
#include "eepromfile.h"
#include "eepromlines.h"
#include "numbers.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kRefused = 2;

std::string idPair(uint32_t vendor, uint32_t device)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", vendor, device);
    return text;
}

// The old image in a file of its own, never over another.
std::optional<std::string> saveBackup(
    const EepromWords &old, const std::string &address, Output &output)
{
    const std::string base = backupFileName(address);
    const std::string text = eepromFileText(old,
        {"PLX 9052 serial EEPROM: one word a line, hexadecimal; \"#\" starts a comment",
            "backup by tarnwellctl eeprom write of card " + address + " at " + timestampNow()});
    std::string error;
    for (int attempt = 1; attempt <= 9; ++attempt) {
        const std::string name = attempt == 1
            ? base
            : base.substr(0, base.size() - 4) + "-" + std::to_string(attempt) + ".txt";
        if (writeTextFile(name, text, true, error))
            return name;
    }
    output.reasonOnce("no backup of the EEPROM could be saved, so nothing is written: " + error);
    return std::nullopt;
}

// What the EEPROM holds after a write that did not finish, in words: of
// the words that were to change, which hold the file's, which the old
// image's, and which neither; and any other word that changed.
std::string nowHolds(const EepromWriteOutcome &outcome, const EepromWords &image,
    const EepromWords &old, const std::string &file, const std::string &backup)
{
    if (outcome.readBack) {
        const EepromWords &now = *outcome.readBack;
        std::vector<int> written;
        std::vector<int> unchanged;
        std::vector<int> neither;
        for (std::size_t word = 0; word < now.size(); ++word) {
            const bool toChange = old[word] != image[word];
            if (toChange && now[word] == image[word])
                written.push_back(static_cast<int>(word));
            if (toChange && now[word] == old[word])
                unchanged.push_back(static_cast<int>(word));
            if (now[word] != image[word] && now[word] != old[word])
                neither.push_back(static_cast<int>(word));
        }
        if (neither.empty() && unchanged.empty())
            return "read back, the EEPROM holds " + file + " all the same";
        if (neither.empty() && written.empty())
            return "read back, the EEPROM still holds the old image (" + backup + ")";
        std::string holds = "read back, the EEPROM holds";
        if (!written.empty())
            holds += " " + file + "'s " + wordList(written) + ";";
        if (!unchanged.empty())
            holds += " the old image's " + wordList(unchanged) + ", which were to change;";
        if (!neither.empty())
            holds += " in " + wordList(neither) + " neither the file's nor the old image's;";
        return holds + " the card may load wrong registers at its next reset";
    }
    std::string holds = "the EEPROM could not be read back; ";
    holds += outcome.written.empty() ? std::string("no word was written")
                                     : wordList(outcome.written)
            + (outcome.written.size() == 1 ? " holds " : " hold ") + file + "'s";
    if (outcome.failedWord)
        holds += ", " + wordList({*outcome.failedWord}) + " is unknown";
    return holds + ", and the others the old image";
}

} // namespace

int runEepromWrite(const Invocation &invocation, CardSession &card,
    const CardDescription &described, Output &output)
{
    const std::optional<EepromWords> image = readImageFile(invocation.file, output);
    if (!image)
        return kRefused;
    const ImageContents contents = readImage(*image);
    const auto vendor = static_cast<uint32_t>(invocation.vendorId);
    const auto device = static_cast<uint32_t>(invocation.deviceId);
    if ((contents.vendorId != vendor || contents.deviceId != device) && !invocation.force) {
        output.reasonOnce(invocation.file + " gives the IDs "
            + idPair(contents.vendorId, contents.deviceId) + ", not the card's "
            + idPair(vendor, device)
            + ": after a reset the card would no longer be found as this one; give --force to "
              "write it all the same");
        return kRefused;
    }
    if (!invocation.yes && isatty(STDIN_FILENO) != 1) {
        output.reasonOnce("eeprom write changes the card's serial EEPROM: give --yes to write "
                          "without a terminal");
        return kRefused;
    }

    CardEeprom eeprom(card);
    const EepromContents old = eeprom.read();
    if (!old.words) {
        // Where the registers answer nowhere, the reason says that nothing was reached.
        output.reasonOnce(eeprom.port() ? old.error + "; nothing written" : old.error);
        return 1;
    }
    const std::vector<int> changing = differingWords(*old.words, *image);
    if (changing.empty()) {
        output.print("the EEPROM already holds " + invocation.file + "; nothing written");
        return 0;
    }
    const std::optional<std::string> backup = saveBackup(*old.words, described.address, output);
    if (!backup)
        return 1;
    output.print("backup of the EEPROM's image: " + *backup);
    const std::optional<bool> yes = confirmed(invocation.yes,
        "eeprom write changes " + std::to_string(changing.size()) + " of 64 words of card "
            + described.address + "'s EEPROM. Go on?",
        "", output.errors());
    if (!yes || !*yes) {
        output.print("nothing written");
        return 1;
    }

    const EepromWriteOutcome outcome = eeprom.write(*old.words, *image);
    // The card by its address, which a later start counts the same.
    const std::string named
        = described.address.empty() ? std::string("CARD") : "-s " + described.address;
    const std::string restore
        = "to put the old image back: tarnwellctl eeprom write " + named + " " + *backup;
    if (outcome.done(*image)) {
        output.print("wrote " + wordList(outcome.written) + "; read every word back: the EEPROM "
            + "holds " + invocation.file);
        output.print(
            "the chip loads it at the next reset, or now with: tarnwellctl eeprom reload " + named);
        output.print(restore);
        return 0;
    }
    output.reasonOnce(
        outcome.error.empty() ? "the words read back are not the file's" : outcome.error);
    output.print("ERROR: the write did not finish; "
        + nowHolds(outcome, *image, *old.words, invocation.file, *backup));
    output.print(restore);
    return 1;
}
