// INTCSR's interrupt logic: LINTi1 and LINTi2 through their enable,
// polarity, level or edge mode and clear, the PCI interrupt enable and the
// software interrupt, to INTA# and its listener.
#include "chipbench.h"

#include <QTest>

using namespace chipbench;
using namespace plx9052::intcsr;

namespace {

// What happens on an input before INTA# is looked at.
enum class Input {
    Idle, // stays at its inactive level
    Active, // turned active and stays
    Pulse, // turned active and back
};

} // namespace

Q_DECLARE_METATYPE(Input)

class TestChipInterrupts : public QObject
{
    Q_OBJECT

private slots:
    void inputsToIntA_data();
    void inputsToIntA();
    void listenerHearsEachChange();
};

void TestChipInterrupts::inputsToIntA_data()
{
    QTest::addColumn<uint32_t>("control");
    QTest::addColumn<Input>("lint1");
    QTest::addColumn<Input>("lint2");
    QTest::addColumn<uint32_t>("clear"); // written afterwards with the control bits
    QTest::addColumn<uint32_t>("status");
    QTest::addColumn<bool>("asserted");

    const auto row = [](const char *name, uint32_t control, Input lint1, Input lint2,
                         uint32_t clear, uint32_t status, bool asserted) {
        QTest::newRow(name) << control << lint1 << lint2 << clear << status << asserted;
    };
    const uint32_t on1 = kLint1Enable | kPciEnable; // 0x41, as drivers write
    const uint32_t on2 = kLint2Enable | kPciEnable;
    row("LINTi1 low, active low", on1, Input::Active, Input::Idle, 0, kLint1Status, true);
    row("LINTi1 idle", on1, Input::Idle, Input::Idle, 0, 0, false);
    row("LINTi1 high, active high (0x43)", on1 | kLint1ActiveHigh, Input::Active, Input::Idle, 0,
        kLint1Status, true);
    row("LINTi1 level, gone again", on1, Input::Pulse, Input::Idle, 0, 0, false);
    row("LINTi1 active, input not enabled", kPciEnable, Input::Active, Input::Idle, 0, kLint1Status,
        false);
    row("LINTi1 active, PCI interrupt not enabled", kLint1Enable, Input::Active, Input::Idle, 0,
        kLint1Status, false);
    row("LINTi2 low, active low", on2, Input::Idle, Input::Active, 0, kLint2Status, true);
    row("LINTi2 high, active high", on2 | kLint2ActiveHigh, Input::Idle, Input::Active, 0,
        kLint2Status, true);
    row("LINTi2 active, LINTi1 enabled alone", on1, Input::Idle, Input::Active, 0, kLint2Status,
        false);
    row("both active high (0x5B)", 0x5B, Input::Active, Input::Active, 0,
        kLint1Status | kLint2Status, true);
    row("LINTi1 edge latched", on1 | kLint1Edge, Input::Pulse, Input::Idle, 0, kLint1Status, true);
    row("LINTi1 edge cleared", on1 | kLint1Edge, Input::Pulse, Input::Idle, kLint1Clear, 0, false);
    row("LINTi1 edge, other clear bit", on1 | kLint1Edge, Input::Pulse, Input::Idle, kLint2Clear,
        kLint1Status, true);
    row("LINTi2 edge latched", on2 | kLint2Edge, Input::Idle, Input::Pulse, 0, kLint2Status, true);
    row("LINTi2 edge cleared", on2 | kLint2Edge, Input::Idle, Input::Pulse, kLint2Clear, 0, false);
    // Clearing the latch of an input still active leaves no new edge.
    row("LINTi1 edge cleared while still active", on1 | kLint1Edge, Input::Active, Input::Idle,
        kLint1Clear, 0, false);
    row("software interrupt", kPciEnable | kSoftware, Input::Idle, Input::Idle, 0, 0, true);
    row("software interrupt, PCI interrupt not enabled", kSoftware, Input::Idle, Input::Idle, 0, 0,
        false);
    row("disabled (0)", 0, Input::Active, Input::Active, 0, kLint1Status | kLint2Status, false);
}

void TestChipInterrupts::inputsToIntA()
{
    QFETCH(uint32_t, control);
    QFETCH(Input, lint1);
    QFETCH(Input, lint2);
    QFETCH(uint32_t, clear);
    QFETCH(uint32_t, status);
    QFETCH(bool, asserted);

    Chip chip(card());
    const bool highActive[2] = {bool(control & kLint1ActiveHigh), bool(control & kLint2ActiveHigh)};
    chip.setLocalInterrupt(1, !highActive[0]);
    chip.setLocalInterrupt(2, !highActive[1]);
    writeRegister(chip, INTCSR, control);
    const Input inputs[2] = {lint1, lint2};
    for (int pin = 1; pin <= 2; ++pin) {
        if (inputs[pin - 1] == Input::Idle)
            continue;
        chip.setLocalInterrupt(pin, highActive[pin - 1]);
        if (inputs[pin - 1] == Input::Pulse)
            chip.setLocalInterrupt(pin, !highActive[pin - 1]);
    }
    if (clear != 0)
        writeRegister(chip, INTCSR, control | clear);
    QCOMPARE(readRegister(chip, INTCSR), control | status);
    QCOMPARE(chip.interruptAsserted(), asserted);
}

// Told once per change of INTA#, never when it stays.
void TestChipInterrupts::listenerHearsEachChange()
{
    Chip chip(card());
    QList<bool> heard;
    chip.setInterruptListener([&heard](bool asserted) { heard.append(asserted); });
    writeRegister(chip, INTCSR, kLint1Enable | kPciEnable);
    chip.setLocalInterrupt(1, false);
    chip.setLocalInterrupt(1, false);
    writeRegister(chip, INTCSR, kLint1Enable | kPciEnable | kSoftware);
    chip.setLocalInterrupt(1, true);
    writeRegister(chip, INTCSR, kLint1Enable | kPciEnable);
    writeRegister(chip, INTCSR, kPciEnable | kSoftware);
    chip.pciReset();
    QCOMPARE(heard, (QList<bool> {true, false, true, false}));
}

QTEST_APPLESS_MAIN(TestChipInterrupts)
#include "tst_chipinterrupts.moc"
