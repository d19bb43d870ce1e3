// The simulated library's own settings, read from the environment at its
// first call: how many cards, which card's open or accesses fail, the trace
// of every call, and the chip model's faults, EEPROM and revision; and the
// chip's registers and interrupt as the library reaches them.
#include "loadedlibrary.h"
#include "plx9052registers.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <filesystem>
#include <string>

class TestSimSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void simulatedCardCount_data();
    void simulatedCardCount();
    void simulatedFailedOpen_data();
    void simulatedFailedOpen();
    void simulatedFailedAccess_data();
    void simulatedFailedAccess();
    void simulatedTrace_data();
    void simulatedTrace();
    void simulatedFaults_data();
    void simulatedFaults();
    void simulatedChipDescribed_data();
    void simulatedChipDescribed();
    void chipRegistersThroughTheLibrary();
    void interruptThroughTheLibrary_data();
    void interruptThroughTheLibrary();

private:
    static void clearEnvironment();
};

void TestSimSettings::clearEnvironment()
{
    for (const char *name :
        {"VORDA_SIM_CARDS", "VORDA_SIM_FAIL_OPEN", "VORDA_SIM_FAIL_ACCESS", "VORDA_SIM_TRACE",
            "VORDA_SIM_STUCK_DATA_LINE", "VORDA_SIM_STUCK_LOW_LINE", "VORDA_SIM_STUCK_HIGH_LINE",
            "VORDA_SIM_DEAD_LANE", "VORDA_SIM_NO_RAM", "VORDA_SIM_STOP_AFTER", "VORDA_SIM_EEPROM",
            "VORDA_SIM_REVISION", "VORDA_SIM_INTERRUPT_STUCK"})
        qunsetenv(name);
}

void TestSimSettings::init()
{
    clearEnvironment();
}

void TestSimSettings::cleanupTestCase()
{
    clearEnvironment();
}

void TestSimSettings::simulatedCardCount_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("openable");

    const auto row = [](const char *name, const QByteArray &setting, int count, int openable) {
        QTest::newRow(name) << setting << count << openable;
    };
    row("unset", QByteArray(), 2, 2);
    row("empty", "", 2, 2);
    row("one", "1", 1, 1);
    row("five", "5", 5, 5);
    row("more than five", "7", 7, 7);
    // With none or a negative count the program still opens its card 0.
    row("none", "0", 0, 1);
    row("negative", "-3", -3, 1);
    // Only the count is clamped, as the real library's is: the cards are there.
    row("above 16 bits, count clamped", "40000", 32767, 40000);
    row("below 16 bits, count clamped", "-40000", -32768, 1);
    row("above 32 bits, ignored", "4294967298", 2, 2);
    row("trailing text, ignored", "3x", 2, 2);
    row("not a number, ignored", "many", 2, 2);
}

void TestSimSettings::simulatedCardCount()
{
    QFETCH(QByteArray, setting);
    QFETCH(int, count);
    QFETCH(int, openable);

    if (!setting.isNull())
        qputenv("VORDA_SIM_CARDS", setting);
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    QCOMPARE(cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(count));
    QVERIFY(openCard(cards, openable - 1) != 0);
    QCOMPARE(openCard(cards, openable), 0);
}

void TestSimSettings::simulatedFailedOpen_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("opensFirst");
    QTest::addColumn<bool>("opensSecond");

    const auto row = [](const char *name, const QByteArray &setting, bool first, bool second) {
        QTest::newRow(name) << setting << first << second;
    };
    row("first card fails", "0", false, true);
    row("second card fails", "1", true, false);
    row("card past the count", "2", true, true);
    row("negative", "-1", true, true);
    row("not a number, ignored", "one", true, true);
    row("empty, ignored", "", true, true);
}

// The card that is to fail counts and fails only its open; the slot is left.
void TestSimSettings::simulatedFailedOpen()
{
    QFETCH(QByteArray, setting);
    QFETCH(bool, opensFirst);
    QFETCH(bool, opensSecond);

    qputenv("VORDA_SIM_FAIL_OPEN", setting);
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    QCOMPARE(cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(2));
    QCOMPARE(openCard(cards, 0) != 0, opensFirst);
    QCOMPARE(openCard(cards, 1) != 0, opensSecond);
}

void TestSimSettings::simulatedFailedAccess_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("failing"); // the card whose accesses fail, or -1

    QTest::newRow("first card fails") << QByteArray("0") << 0;
    QTest::newRow("second card fails") << QByteArray("1") << 1;
    QTest::newRow("card past the count") << QByteArray("2") << -1;
    QTest::newRow("not a number, ignored") << QByteArray("one") << -1;
}

// The failing card opens, reads FFFF and keeps no write, each time with a
// reason; the other card works.
void TestSimSettings::simulatedFailedAccess()
{
    QFETCH(QByteArray, setting);
    QFETCH(int, failing);

    qputenv("VORDA_SIM_FAIL_ACCESS", setting);
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    for (int index = 0; index < 2; ++index) {
        const bool fails = index == failing;
        const int32_t handle = openCard(cards, index);
        QVERIFY(handle != 0);
        cards.PLX9052_WriteWord(handle, kRegion, 0x20, 0x1234);
        QCOMPARE(takeReason(cards, handle), told(fails));
        QCOMPARE(uint16_t(cards.PLX9052_ReadWord(handle, kRegion, 0x20)),
            uint16_t(fails ? 0xFFFF : 0x1234));
        QCOMPARE(takeReason(cards, handle), told(fails));
    }
}

void TestSimSettings::simulatedTrace_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::newRow("new file") << QByteArray();
    QTest::newRow("appended to earlier lines") << QByteArray("PLX9052_Close 9\n");
}

// One line per call, with its arguments and result, appended to the file.
void TestSimSettings::simulatedTrace()
{
    QFETCH(QByteArray, earlier);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("trace"));
    if (!earlier.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlier), qint64(earlier.size()));
    }
    qputenv("VORDA_SIM_TRACE", path.toLocal8Bit());
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId);
    int32_t handle = 0;
    cards.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, 1, 0);
    int32_t unused = 0;
    cards.PLX9052_Open(unused, kPlxVendorId, kPlx9052DeviceId, 2, 5);
    cards.PLX9052_WriteWord(handle, kRegion, 0x10, int(int16_t(0xBEEF)));
    cards.PLX9052_ReadWord(handle, kRegion, 0x10);
    cards.PLX9052_ReadWord(handle, kRegion, 300);
    cards.PLX9052_Close(handle);

    const QByteArray h = QByteArray::number(handle);
    const QByteArrayList lines {
        "PLX9052_CountCards 4277 36944 -> 2",
        "PLX9052_Open 4277 36944 1 0 -> 1 handle " + h,
        "PLX9052_Open 4277 36944 2 5 -> 0 handle 0",
        "PLX9052_WriteWord " + h + " 3 16 -16657",
        "PLX9052_ReadWord " + h + " 3 16 -> -16657",
        "PLX9052_ReadWord " + h + " 3 300 -> -1",
        "PLX9052_Close " + h,
    };
    QFile trace(path);
    QVERIFY(trace.open(QIODevice::ReadOnly));
    QCOMPARE(trace.readAll(), earlier + lines.join('\n') + '\n');

    // The library's descriptor of the trace is not left to programs the
    // traced one starts.
    const std::filesystem::path canonical = std::filesystem::canonical(path.toStdString());
    int traceDescriptors = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) != canonical)
            continue;
        const int descriptor = std::stoi(entry.path().filename().string());
        if (descriptor == trace.handle())
            continue;
        ++traceDescriptors;
        QVERIFY2(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, entry.path().c_str());
    }
    QCOMPARE(traceDescriptors, 1);
}

void TestSimSettings::simulatedFaults_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("writeOffset");
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("readOffset");
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("failed"); // the read fails with a reason

    const auto row = [](const char *name, const char *variable, const char *setting,
                         int writeOffset, int written, int readOffset, int read, bool failed) {
        QTest::newRow(name) << QByteArray(variable) << QByteArray(setting) << writeOffset << written
                            << readOffset << read << failed;
    };
    row("none", "VORDA_SIM_NO_RAM", "0", 0x12, 0xFFFF, 0x12, 0xFFFF, false);
    row("data line 17 stuck low", "VORDA_SIM_STUCK_DATA_LINE", "17:0", 0x12, 0xFFFF, 0x12, 0xFFFD,
        false);
    row("data line 3 stuck high", "VORDA_SIM_STUCK_DATA_LINE", "3:1", 0x20, 0, 0x20, 0x0008, false);
    row("data line past 31, ignored", "VORDA_SIM_STUCK_DATA_LINE", "32:1", 0x20, 0, 0x20, 0, false);
    row("address line 4 stuck low", "VORDA_SIM_STUCK_LOW_LINE", "4", 0x10, 0xBEEF, 0x00, 0xBEEF,
        false);
    row("address line 6 stuck high", "VORDA_SIM_STUCK_HIGH_LINE", "6", 0x00, 0x1234, 0x40, 0x1234,
        false);
    row("address line past 7, ignored", "VORDA_SIM_STUCK_HIGH_LINE", "8", 0x00, 0x1234, 0x00,
        0x1234, false);
    row("dead byte lane 1", "VORDA_SIM_DEAD_LANE", "1", 0x00, 0, 0x00, 0xFF00, false);
    row("no RAM: reads float high", "VORDA_SIM_NO_RAM", "1", 0x00, 0, 0x00, 0xFFFF, false);
    row("stops answering after one access", "VORDA_SIM_STOP_AFTER", "1", 0x00, 0, 0x00, 0xFFFF,
        true);
    row("EEPROM absent: no local space 1", "VORDA_SIM_EEPROM", "absent", 0x00, 0, 0x00, 0xFFFF,
        true);
    row("EEPROM blank: no local space 1", "VORDA_SIM_EEPROM", "blank", 0x00, 0, 0x00, 0xFFFF, true);
    // Its base register garbled: local space 1 disabled.
    row("EEPROM corrupt", "VORDA_SIM_EEPROM", "corrupt", 0x00, 0, 0x00, 0xFFFF, true);
    row("EEPROM setting unknown, ignored", "VORDA_SIM_EEPROM", "broken", 0x00, 0, 0x00, 0, false);
}

// A word of region 3 written and read back on card 0 under one setting.
void TestSimSettings::simulatedFaults()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, setting);
    QFETCH(int, writeOffset);
    QFETCH(int, written);
    QFETCH(int, readOffset);
    QFETCH(int, read);
    QFETCH(bool, failed);

    qputenv(name.constData(), setting);
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t handle = openCard(cards, 0);
    QVERIFY(handle != 0);
    cards.PLX9052_WriteWord(handle, kRegion, writeOffset, written);
    takeReason(cards, handle);
    QCOMPARE(uint16_t(cards.PLX9052_ReadWord(handle, kRegion, readOffset)), uint16_t(read));
    QCOMPARE(takeReason(cards, handle), told(failed));
}

void TestSimSettings::simulatedChipDescribed_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QByteArray>("description");

    QTest::newRow("default") << QByteArray("VORDA_SIM_REVISION") << QByteArray()
                             << QByteArray("address=sim:1\nmethod=simulated\nsubsystem=10b5:9050\n"
                                           "revision=02\nregion0=memory 128\nregion1=io 128\n"
                                           "region3=memory 256\ndecoding=memory io\n");
    QTest::newRow("a 9050") << QByteArray("VORDA_SIM_REVISION") << QByteArray("1")
                            << QByteArray("address=sim:1\nmethod=simulated\nsubsystem=10b5:9050\n"
                                          "revision=01\nregion0=memory 128\nregion1=io 128\n"
                                          "region3=memory 256\ndecoding=memory io\n");
    QTest::newRow("revision 3, ignored")
        << QByteArray("VORDA_SIM_REVISION") << QByteArray("3")
        << QByteArray("address=sim:1\nmethod=simulated\nsubsystem=10b5:9050\nrevision=02\n"
                      "region0=memory 128\nregion1=io 128\nregion3=memory 256\n"
                      "decoding=memory io\n");
    QTest::newRow("no EEPROM") << QByteArray("VORDA_SIM_EEPROM") << QByteArray("absent")
                               << QByteArray(
                                      "address=sim:1\nmethod=simulated\nsubsystem=0000:0000\n"
                                      "revision=02\nregion0=memory 128\nregion1=io 128\n"
                                      "decoding=memory io\n");
}

// What a simulated card tells of itself is what its chip decodes.
void TestSimSettings::simulatedChipDescribed()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, setting);
    QFETCH(QByteArray, description);

    if (!setting.isNull())
        qputenv(name.constData(), setting);
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    QCOMPARE(cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(2));
    const char *text = cards.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, 1);
    QVERIFY(text);
    QCOMPARE(QByteArray(text), description);
}

// Region 0 and region 1 are the chip's registers: local space 1's range and
// base registers size and enable region 3.
void TestSimSettings::chipRegistersThroughTheLibrary()
{
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t handle = openCard(cards, 0);
    QVERIFY(handle != 0);
    uint32_t range = 0;
    QCOMPARE(cards.PLX9052_ReadRegion(handle, 0, plx9052::lasRange(1), 4, &range), int16_t(1));
    QCOMPARE(range, 0x0FFFFF00u);
    uint32_t fromIo = 0;
    QCOMPARE(cards.PLX9052_ReadRegion(handle, 1, plx9052::lasRange(1), 4, &fromIo), int16_t(1));
    QCOMPARE(fromIo, range);
    QCOMPARE(
        uint16_t(cards.PLX9052_ReadWord(handle, 0, plx9052::lasRange(1) + 2)), uint16_t(0x0FFF));
    QCOMPARE(cards.PLX9052_ReadRegion(handle, 0, 128, 4, &range), int16_t(0));
    QCOMPARE(takeReason(cards, handle), Reason::Told);

    QCOMPARE(cards.PLX9052_WriteRegion(handle, 1, plx9052::lasBase(1), 4, 0), int16_t(1));
    QCOMPARE(uint16_t(cards.PLX9052_ReadWord(handle, kRegion, 0)), uint16_t(0xFFFF));
    QCOMPARE(takeReason(cards, handle), Reason::Told);
    QCOMPARE(cards.PLX9052_WriteRegion(handle, 0, plx9052::lasBase(1), 1, 1), int16_t(1));
    QVERIFY(cards.PLX9052_ReadWord(handle, kRegion, 0) != int16_t(-1));
    QCOMPARE(takeReason(cards, handle), Reason::None);
}

void TestSimSettings::interruptThroughTheLibrary_data()
{
    QTest::addColumn<QByteArray>("stuck");
    QTest::addColumn<uint32_t>("intcsr");
    QTest::addColumn<int>("seen");

    using namespace plx9052::intcsr;
    QTest::newRow("software interrupt") << QByteArray() << (kPciEnable | kSoftware) << 1;
    QTest::newRow("software interrupt, PCI interrupt off") << QByteArray() << kSoftware << 0;
    QTest::newRow("nothing asserted") << QByteArray() << kPciEnable << 0;
    QTest::newRow("interrupt stuck") << QByteArray("1") << 0u << 1;
}

// A simulated card's INTA# through PLX9052_WaitInterrupt, which looks and
// returns at once; an interrupt asserted and withdrawn between two calls
// still counts once.
void TestSimSettings::interruptThroughTheLibrary()
{
    QFETCH(QByteArray, stuck);
    QFETCH(uint32_t, intcsr);
    QFETCH(int, seen);

    if (!stuck.isEmpty())
        qputenv("VORDA_SIM_INTERRUPT_STUCK", stuck);
    LoadedLibrary loaded(Library::Simulated);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t handle = openCard(cards, 0);
    QVERIFY(handle != 0);
    QCOMPARE(cards.PLX9052_WaitInterrupt(handle, 0), int16_t(stuck.isEmpty() ? 0 : 1));
    QCOMPARE(cards.PLX9052_WriteRegion(handle, 0, plx9052::INTCSR, 4, intcsr), int16_t(1));
    QCOMPARE(cards.PLX9052_WriteRegion(handle, 0, plx9052::INTCSR, 4, 0), int16_t(1));
    QCOMPARE(cards.PLX9052_WaitInterrupt(handle, 100), int16_t(seen));
    QCOMPARE(cards.PLX9052_WaitInterrupt(handle, 0), int16_t(stuck.isEmpty() ? 0 : 1));
}

QTEST_APPLESS_MAIN(TestSimSettings)
#include "tst_simsettings.moc"
