// The memory test on the chip model's board faults and on planted memory:
// each fault named for what it is with its evidence, each pass catching a
// fault the others miss, the contents put back however the test ends, and
// the rounds of a soak counted.
#include "chipmemory.h"
#include "faultdiagnosis.h"
#include "memorytest.h"
#include "plantedmemory.h"
#include "progressbar.h"

#include <QTest>

#include <functional>

using plx9052::Faults;
Q_DECLARE_METATYPE(Faults)
Q_DECLARE_METATYPE(PlantedMemory::Planted)

class TestMemoryTest : public QObject
{
    Q_OBJECT
private slots:
    void eachBoardFaultIsNamed_data();
    void eachBoardFaultIsNamed();
    void faultsThatFitNoCauseNameNoLine();
    void eachPassCatchesAFaultTheOthersMiss_data();
    void eachPassCatchesAFaultTheOthersMiss();
    void theContentsGoBackHoweverTheTestEnds_data();
    void theContentsGoBackHoweverTheTestEnds();
    void roundsAreCountedAndTheBarMovesToTheEnd();
    void theBarTellsTheTimeLeft_data();
    void theBarTellsTheTimeLeft();
};

namespace {

constexpr uint32_t kRamBytes = 256;

plx9052::CardConfig card(const Faults &faults)
{
    plx9052::CardConfig config;
    config.eeprom = plx9052::defaultEepromImage(0x10B5, 0x2905, kRamBytes);
    config.ram[1].resize(kRamBytes);
    for (uint32_t i = 0; i < kRamBytes; ++i)
        config.ram[1][i] = static_cast<uint8_t>(i ^ 0x5A);
    config.faults = faults;
    return config;
}

TestOutcome runOn(
    WordAccess &memory, TestRange range, TestPlan plan = {},
    const std::function<bool()> &stop = [] { return false; },
    const std::function<void(const TestProgress &)> &progress = {})
{
    return runMemoryTest(memory, range, plan, stop, progress, [](const auto &) { return true; });
}

QStringList qlist(const std::vector<std::string> &lines)
{
    QStringList list;
    for (const std::string &line : lines)
        list << QString::fromStdString(line);
    return list;
}

// What the command does: the bridge asked only when every read gave one value.
QStringList diagnosis(const TestOutcome &outcome, ChipMemory &memory)
{
    BridgeAnswer bridge;
    if (outcome.evidence.onlyValueRead())
        bridge = {true, rangeRegisterOffset(ChipMemory::kRegion),
            memory.readRegion(0, rangeRegisterOffset(ChipMemory::kRegion))};
    return qlist(diagnoseFaults(outcome.evidence, bridge));
}

} // namespace

void TestMemoryTest::eachBoardFaultIsNamed_data()
{
    QTest::addColumn<Faults>("faults");
    QTest::addColumn<QStringList>("suspects");
    const auto with = [](auto set) {
        Faults faults;
        set(faults);
        return faults;
    };
    QTest::newRow("sound") << Faults {} << QStringList {};
    QTest::newRow("nothing answers")
        << with([](Faults &f) { f.stopsAnsweringAt = 0; })
        << QStringList {"nothing answers: every read of the window gave FFFF whatever was written, "
                        "and the bridge's own registers read FFFF too"};
    QTest::newRow("no RAM behind a working bridge")
        << with([](Faults &f) { f.noRam = true; })
        << QStringList {
               "no RAM behind a working bridge: every read of the window gave FFFF whatever "
               "was written, while the bridge's registers answer (the space's range register, "
               "region 0 offset 4, reads FF00)"};
    QTest::newRow("dead byte lane 1")
        << with([](Faults &f) { f.deadByteLane = 1; })
        << QStringList {
               "byte lane 1 dead (D8-D15, the words at multiples of 4 on a 32-bit local bus): "
               "its byte read FF whatever was written, in all 64 words; 128 of its 128 byte "
               "writes did not read back"};
    QTest::newRow("dead byte lane 2")
        << with([](Faults &f) { f.deadByteLane = 2; })
        << QStringList {
               "byte lane 2 dead (D16-D23, the words 2 past multiples of 4 on a 32-bit local "
               "bus): its byte read FF whatever was written, in all 64 words; 128 of its 128 "
               "byte writes did not read back"};
    QTest::newRow("data line D3 stuck at 1")
        << with([](Faults &f) {
               f.stuckBits = {{std::nullopt, 3, 1}};
           })
        << QStringList {
               "data line D3 stuck at 1 (the words at multiples of 4 on a 32-bit local bus): "
               "wrong that way in all 64 words, right in none"};
    QTest::newRow("data line D18 stuck at 0")
        << with([](Faults &f) {
               f.stuckBits = {{std::nullopt, 18, 0}};
           })
        << QStringList {
               "data line D18 stuck at 0 (the words 2 past multiples of 4 on a 32-bit local "
               "bus): wrong that way in all 64 words, right in none"};
    QTest::newRow("A2 and A5 shorted")
        << with([](Faults &f) { f.shortedLines = 1u << 2 | 1u << 5; })
        << QStringList {
               "address lines A2 and A5 shorted: 96 words read a word that differs from them in "
               "A2, A5 or both, never one with both set"};
    QTest::newRow("A4 stuck low") << with([](Faults &f) {
        f.linesStuckLow = 1u << 4;
    }) << QStringList {"address line A4 stuck: 128 words read a word that differs from them in A4"};
    QTest::newRow("A6 stuck high") << with([](Faults &f) {
        f.linesStuckHigh = 1u << 6;
    }) << QStringList {"address line A6 stuck: 128 words read a word that differs from them in A6"};
    QTest::newRow("a bad cell") << with([](Faults &f) {
        f.stuckBits = {{0x1A, 3, 1}};
    }) << QStringList {"bad cell at offset 1A: D3 stuck at 1"};
    QTest::newRow("a few bad cells")
        << with([](Faults &f) {
               f.stuckBits = {{0x1A, 3, 1}, {0x40, 12, 0}, {0xFE, 0, 1}};
           })
        << QStringList {"bad cell at offset 1A: D3 stuck at 1",
               "bad cell at offset 40: D12 stuck at 0", "bad cell at offset FE: D0 stuck at 1"};
}

void TestMemoryTest::eachBoardFaultIsNamed()
{
    QFETCH(Faults, faults);
    QFETCH(QStringList, suspects);
    plx9052::Chip chip(card(faults));
    ChipMemory memory(chip);
    const TestOutcome outcome = runOn(memory, {0, kRamBytes - 2});
    QVERIFY(!outcome.accessFailure);
    QVERIFY(!outcome.byteLanesNotRun);
    QCOMPARE(outcome.faultCount == 0, suspects.isEmpty());
    QCOMPARE(diagnosis(outcome, memory), suspects);
}

// Another program writing the window while the test runs: what it reads
// fits no line, and the report says so and names none.
void TestMemoryTest::faultsThatFitNoCauseNameNoLine()
{
    PlantedMemory memory(256);
    memory.scribbleEvery = 97;
    const TestOutcome outcome = runOn(memory, {0, 0xFE});
    QVERIFY(outcome.faultCount > 0);
    const QStringList named = qlist(diagnoseFaults(outcome.evidence, {}));
    QCOMPARE(named.size(), 1);
    QVERIFY2(named[0].startsWith("faults in ") && named[0].contains("that no data line"),
        qPrintable(named[0]));
}

void TestMemoryTest::eachPassCatchesAFaultTheOthersMiss_data()
{
    using Planted = PlantedMemory::Planted;
    QTest::addColumn<Planted>("fault");
    QTest::addColumn<int>("pass");
    // A cell that loses a bit when it holds one value, or when a neighbour
    // is written one value while it holds another: values only that pass
    // puts there. Word 8 (offset 10) sits at an even place, word 9 at an odd.
    QTest::newRow("walking ones") << Planted {0x12, 0x0001, std::nullopt, 0}
                                  << int(TestPass::WalkingOnes);
    QTest::newRow("walking zeros")
        << Planted {0x10, 0xFFFE, std::nullopt, 0} << int(TestPass::WalkingZeros);
    QTest::newRow("checkerboard") << Planted {0x10, 0x5555, 0x12, 0xAAAA}
                                  << int(TestPass::Checkerboard);
    QTest::newRow("inverse checkerboard")
        << Planted {0x10, 0xAAAA, 0x12, 0x5555} << int(TestPass::InverseCheckerboard);
    QTest::newRow("bit flip") << Planted {0x10, 0x0010, 0x12, 0xFFEF} << int(TestPass::BitFlip);
    QTest::newRow("own offset") << Planted {0x10, 0x0010, 0x12, 0x0012} << int(TestPass::OwnOffset);
    QTest::newRow("inverse offset")
        << Planted {0x12, 0xFFED, 0x10, 0xFFEF} << int(TestPass::InverseOffset);
    QTest::newRow("March C-") << Planted {0x10, 0x0000, 0x12, 0x0000} << int(TestPass::MarchC);
    QTest::newRow("byte lanes") << Planted {0x11, std::nullopt, std::nullopt, 0}
                                << int(TestPass::ByteLanes);
    QTest::newRow("random") << Planted {0x10, passPattern(TestPass::Random, 8, 0x10, 1),
        std::nullopt, 0} << int(TestPass::Random);
}

void TestMemoryTest::eachPassCatchesAFaultTheOthersMiss()
{
    QFETCH(PlantedMemory::Planted, fault);
    QFETCH(int, pass);
    PlantedMemory memory(256);
    memory.planted = fault;
    const TestOutcome outcome = runOn(memory, {0, 0xFE});
    QVERIFY(!outcome.accessFailure);
    for (TestPass each : kAllPasses) {
        const uint64_t found = outcome.faultsByPass[static_cast<std::size_t>(each)];
        if (static_cast<int>(each) == pass)
            QVERIFY2(found > 0, passName(each));
        else
            QVERIFY2(found == 0, passName(each));
    }
}

void TestMemoryTest::theContentsGoBackHoweverTheTestEnds_data()
{
    QTest::addColumn<int>("stopAfterAsks"); // -1: never
    QTest::addColumn<int>("failFromCall"); // -1: never
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("intact"); // every word reads as before

    QTest::newRow("to the end") << -1 << -1 << true << true;
    QTest::newRow("stopped in the first pass") << 200 << -1 << true << true;
    QTest::newRow("stopped in the March") << 1500 << -1 << true << true;
    QTest::newRow("stopped while saving") << 3 << -1 << false << true;
    QTest::newRow("an access fails half-way") << -1 << 3000 << true << false;
    QTest::newRow("the first read fails") << -1 << 0 << false << true;
}

void TestMemoryTest::theContentsGoBackHoweverTheTestEnds()
{
    QFETCH(int, stopAfterAsks);
    QFETCH(int, failFromCall);
    QFETCH(bool, written);
    QFETCH(bool, intact);
    PlantedMemory memory(256);
    const std::vector<uint16_t> before = memory.readAll();
    if (failFromCall >= 0)
        memory.failFromCall = failFromCall;
    int asks = 0;
    const TestOutcome outcome = runOn(
        memory, {0, 0xFE}, {}, [&] { return stopAfterAsks >= 0 && ++asks > stopAfterAsks; });
    QCOMPARE(outcome.interrupted, stopAfterAsks >= 0);
    QCOMPARE(outcome.accessFailure.has_value(), failFromCall >= 0);
    QCOMPARE(outcome.restore.has_value(), written);
    if (outcome.restore)
        QCOMPARE(outcome.restore->complete(), failFromCall < 0);
    memory.failFromCall.reset();
    QCOMPARE(memory.readAll() == before, intact);
}

void TestMemoryTest::roundsAreCountedAndTheBarMovesToTheEnd()
{
    PlantedMemory memory(64);
    memory.stuckBits = {{0x10, 2, 1}};
    std::vector<TestProgress> told;
    TestPlan plan;
    plan.rounds = 3;
    const TestOutcome outcome = runOn(
        memory, {0, 0x3E}, plan, [] { return false; },
        [&](const TestProgress &progress) { told.push_back(progress); });
    QCOMPARE(outcome.roundsDone, 3u);
    QVERIFY(!told.empty());
    for (std::size_t i = 1; i < told.size(); ++i) {
        QVERIFY(told[i].fraction >= told[i - 1].fraction);
        QVERIFY(told[i].faults >= told[i - 1].faults);
    }
    QCOMPARE(told.back().round, 3u);
    QVERIFY(told.back().fraction > 0.99 && told.back().fraction <= 1.0);
    // The same faults each round: three times those of one.
    const TestOutcome once = runOn(memory, {0, 0x3E});
    QCOMPARE(outcome.faultCount, 3 * once.faultCount);
    QCOMPARE(outcome.faults.back().round, 3u);
}

void TestMemoryTest::theBarTellsTheTimeLeft_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<QString>("text");
    QTest::newRow("at the start") << 0.0 << 0.0
                                  << "[..............................]   0% --:-- left";
    QTest::newRow("before a second")
        << 0.5 << 0.4 << "[###############...............]  50% --:-- left";
    QTest::newRow("a quarter in a minute")
        << 0.25 << 60.0 << "[#######.......................]  25% 3:00 left";
    QTest::newRow("hours") << 0.1 << 3600.0 << "[###...........................]  10% 9:00:00 left";
    QTest::newRow("done") << 1.0 << 10.0 << "[##############################] 100% 0:00 left";
}

void TestMemoryTest::theBarTellsTheTimeLeft()
{
    QFETCH(double, fraction);
    QFETCH(double, elapsed);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(progressText(fraction, elapsed)), text);
}

QTEST_APPLESS_MAIN(TestMemoryTest)
#include "tst_memorytest.moc"
