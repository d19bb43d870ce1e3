#include "bridgecommands.h"

bool isBridgeCommand(Command command)
{
    return command == Command::Regs || command == Command::Eeprom || command == Command::Irq;
}

int runBridgeCommand(const Invocation &invocation, CardApi &cards, const CardDescription &described,
    int32_t cardIndex, Output &output, std::FILE *err)
{
    CardSession card(cards, invocation.vendorId, invocation.deviceId, cardIndex, 0);
    if (!card.opened()) {
        std::fprintf(err, "tarnwellctl: cannot open card %X\n", static_cast<unsigned>(cardIndex));
        return 1;
    }
    output.setCard(cardIndex, described.address, 0);
    switch (invocation.command) {
    case Command::Regs:
        return runRegs(card, described, output);
    case Command::Irq:
        return runIrq(invocation, card, output);
    default:
        break;
    }
    if (invocation.action == "read")
        return runEepromRead(invocation, card, output);
    if (invocation.action == "verify")
        return runEepromVerify(invocation, card, output);
    if (invocation.action == "write")
        return runEepromWrite(invocation, card, described, output);
    return runEepromReload(card, output);
}

std::string registerWriteRefusal(const Invocation &invocation)
{
    if (invocation.command != Command::Write || invocation.yes
        || (invocation.region != 0 && invocation.region != 1))
        return {};
    return "region " + std::to_string(invocation.region)
        + " holds the bridge's own registers, not the card's RAM: a write there changes how "
          "the card decodes and interrupts; give --yes to write it all the same";
}
