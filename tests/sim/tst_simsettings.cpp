// The simulated library's own settings, read from the environment at its
// first call: how many cards, which card's open or accesses fail, and the
// trace of every call.
#include "loadedlibrary.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <filesystem>
#include <string>

namespace {

constexpr int kRegion = kRegisterRegion;

} // namespace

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

private:
    static void clearEnvironment();
};

void TestSimSettings::clearEnvironment()
{
    for (const char *name :
        {"VORDA_SIM_CARDS", "VORDA_SIM_FAIL_OPEN", "VORDA_SIM_FAIL_ACCESS", "VORDA_SIM_TRACE"})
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

QTEST_APPLESS_MAIN(TestSimSettings)
#include "tst_simsettings.moc"
