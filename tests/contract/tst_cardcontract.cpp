// What every libvorda.so of ours must do, run against each built library
// loaded by path through the program's loader: the real library on fixture
// trees whose BAR 3 file is a regular file, laid out as a memory and as an
// I/O BAR (its file-backed BAR), and the simulated library. The real
// library's sysfs memory and I/O BARs are reached only through a kernel's
// sysfs: tests/kernel/kerneltest.cpp reads and writes both on emulated cards.
#include "carddescription.h"
#include "loadedlibrary.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>

// How the handle used for an access came to be.
enum class HandleKind { Open, Closed, ClosedTwice, ZeroAfterClose, NeverGivenAfterClose };
Q_DECLARE_METATYPE(HandleKind)

namespace {

uint16_t wordAt(const QByteArray &bytes, int offset)
{
    return static_cast<uint16_t>(uint8_t(bytes[offset]) | uint8_t(bytes[offset + 1]) << 8);
}

} // namespace

class TestCardContract : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void wordAccess_data();
    void wordAccess();
    void writtenValueKeepsItsLowWord_data();
    void writtenValueKeepsItsLowWord();
    void openingTheCards_data();
    void openingTheCards();
    void handlesAreDistinctAndCardsSeparate_data();
    void handlesAreDistinctAndCardsSeparate();
    void countedCardsAreDescribedWithoutBeingOpened_data();
    void countedCardsAreDescribedWithoutBeingOpened();

private:
    static void clearEnvironment();
};

void TestCardContract::clearEnvironment()
{
    for (const char *name : {"VORDA_SYSFS_ROOT", "VORDA_SIM_CARDS", "VORDA_SIM_FAIL_OPEN",
             "VORDA_SIM_FAIL_ACCESS", "VORDA_SIM_TRACE"})
        qunsetenv(name);
}

void TestCardContract::init()
{
    clearEnvironment();
}

void TestCardContract::cleanupTestCase()
{
    clearEnvironment();
}

void TestCardContract::wordAccess_data()
{
    QTest::addColumn<Library>("library");
    QTest::addColumn<HandleKind>("handleKind");
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("reaches");

    const auto row = [](Library library, const char *name, HandleKind kind, int region, int offset,
                         bool reaches) {
        QTest::addRow("%s: %s", libraryName(library), name)
            << library << kind << region << offset << reaches;
    };
    for (Library l : kLibraries) {
        row(l, "first word", HandleKind::Open, kRegion, 0, true);
        row(l, "odd offset", HandleKind::Open, kRegion, 1, true);
        row(l, "last word", HandleKind::Open, kRegion, 254, true);
        row(l, "word half past the end", HandleKind::Open, kRegion, 255, false);
        row(l, "offset at the end", HandleKind::Open, kRegion, 256, false);
        row(l, "offset -1", HandleKind::Open, kRegion, -1, false);
        row(l, "offset -2", HandleKind::Open, kRegion, -2, false);
        row(l, "largest offset", HandleKind::Open, kRegion, INT_MAX, false);
        row(l, "smallest offset", HandleKind::Open, kRegion, INT_MIN, false);
        row(l, "region 2 without a BAR", HandleKind::Open, 2, 0, false);
        row(l, "region 5 without a BAR", HandleKind::Open, 5, 0, false);
        row(l, "region 6 past the BARs", HandleKind::Open, 6, 0, false);
        row(l, "region -1", HandleKind::Open, -1, 0, false);
        row(l, "largest region", HandleKind::Open, INT_MAX, 0, false);
        row(l, "smallest region", HandleKind::Open, INT_MIN, 0, false);
        row(l, "closed handle", HandleKind::Closed, kRegion, 0, false);
        row(l, "handle closed twice", HandleKind::ClosedTwice, kRegion, 0, false);
        row(l, "handle 0 after Close(0)", HandleKind::ZeroAfterClose, kRegion, 0, false);
        row(l, "handle never given, after its Close", HandleKind::NeverGivenAfterClose, kRegion, 0,
            false);
    }
}

// A read that reaches the card gives its word and a write changes exactly
// that word; any other read gives FFFF, as a PCI read of nothing does, and
// any other write changes nothing. A failed access leaves a reason for
// PLX9052_TakeError on its handle alone, taken once. Closing a handle, twice, 0 or one never
// given leaves the other handle on the same card working.
void TestCardContract::wordAccess()
{
    QFETCH(Library, library);
    QFETCH(HandleKind, handleKind);
    QFETCH(int, region);
    QFETCH(int, offset);
    QFETCH(bool, reaches);

    LoadedLibrary loaded(library);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t witness = openCard(cards, 0);
    int32_t handle = openCard(cards, 0);
    QVERIFY(witness != 0);
    QVERIFY(handle != 0);
    const QByteArray before = regionBytes(cards, witness);
    QVERIFY(before != QByteArray(kRegionBytes, char(0xFF)));

    switch (handleKind) {
    case HandleKind::Open:
        break;
    case HandleKind::ClosedTwice:
        cards.PLX9052_Close(handle);
        Q_FALLTHROUGH();
    case HandleKind::Closed:
        cards.PLX9052_Close(handle);
        break;
    case HandleKind::ZeroAfterClose:
        handle = 0;
        cards.PLX9052_Close(handle);
        break;
    case HandleKind::NeverGivenAfterClose:
        handle = std::max(handle, witness) + 1;
        cards.PLX9052_Close(handle);
        break;
    }

    const uint16_t expectedRead = reaches ? wordAt(before, offset) : 0xFFFF;
    QCOMPARE(uint16_t(cards.PLX9052_ReadWord(handle, region, offset)), expectedRead);
    QCOMPARE(takeReason(cards, handle), told(!reaches));
    QCOMPARE(takeReason(cards, handle), Reason::None);

    // A value unlike the word there, so that a write that lands shows.
    const uint16_t value = reaches ? uint16_t(~expectedRead) : 0x5AA5;
    cards.PLX9052_WriteWord(handle, region, offset, value);
    QCOMPARE(takeReason(cards, witness), Reason::None);
    QCOMPARE(takeReason(cards, handle), told(!reaches));
    QByteArray expected = before;
    if (reaches) {
        expected[offset] = char(value & 0xFF);
        expected[offset + 1] = char(value >> 8);
    }
    QCOMPARE(regionBytes(cards, witness), expected);
}

void TestCardContract::writtenValueKeepsItsLowWord_data()
{
    QTest::addColumn<Library>("library");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("word");

    const auto row = [](Library library, const char *name, int value, int word) {
        QTest::addRow("%s: %s", libraryName(library), name) << library << value << word;
    };
    for (Library l : kLibraries) {
        row(l, "word widened with its sign", int(int16_t(0xBEEF)), 0xBEEF);
        row(l, "value above 16 bits", 0x12345, 0x2345);
        row(l, "all ones", -1, 0xFFFF);
        row(l, "smallest value", INT_MIN, 0x0000);
        row(l, "largest positive word", 0x7FFF, 0x7FFF);
    }
}

void TestCardContract::writtenValueKeepsItsLowWord()
{
    QFETCH(Library, library);
    QFETCH(int, value);
    QFETCH(int, word);

    LoadedLibrary loaded(library);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t handle = openCard(cards, 1);
    QVERIFY(handle != 0);
    cards.PLX9052_WriteWord(handle, kRegion, 0x40, value);
    QCOMPARE(uint16_t(cards.PLX9052_ReadWord(handle, kRegion, 0x40)), uint16_t(word));
}

void TestCardContract::openingTheCards_data()
{
    QTest::addColumn<Library>("library");
    QTest::addColumn<int>("vendorId");
    QTest::addColumn<int>("deviceId");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opens");

    const auto row = [](Library library, const char *name, int vendorId, int deviceId, int index,
                         int count, bool opens) {
        QTest::addRow("%s: %s", libraryName(library), name)
            << library << vendorId << deviceId << index << count << opens;
    };
    for (Library l : kLibraries) {
        row(l, "first card", kPlxVendorId, kPlx9052DeviceId, 0, 2, true);
        row(l, "last card", kPlxVendorId, kPlx9052DeviceId, 1, 2, true);
        row(l, "index past the cards", kPlxVendorId, kPlx9052DeviceId, 2, 2, false);
        row(l, "negative index", kPlxVendorId, kPlx9052DeviceId, -1, 2, false);
        row(l, "smallest index", kPlxVendorId, kPlx9052DeviceId, INT_MIN, 2, false);
        row(l, "another vendor", 0x8086, kPlx9052DeviceId, 0, 0, false);
        row(l, "another device", kPlxVendorId, 0x9054, 0, 0, false);
    }
}

// An open that fails gives 0 and leaves the slot as it was.
void TestCardContract::openingTheCards()
{
    QFETCH(Library, library);
    QFETCH(int, vendorId);
    QFETCH(int, deviceId);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, opens);

    LoadedLibrary loaded(library);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    QCOMPARE(cards.PLX9052_CountCards(vendorId, deviceId), int16_t(count));
    constexpr int32_t kUntouched = 77;
    int32_t slot = kUntouched;
    QCOMPARE(cards.PLX9052_Open(slot, vendorId, deviceId, index, 0), int16_t(opens ? 1 : 0));
    if (opens) {
        QVERIFY(slot != 0);
        QVERIFY(cards.PLX9052_ReadWord(slot, kRegion, 0) != int16_t(-1));
    } else {
        QCOMPARE(slot, kUntouched);
    }
}

void TestCardContract::handlesAreDistinctAndCardsSeparate_data()
{
    QTest::addColumn<Library>("library");
    for (Library l : kLibraries)
        QTest::newRow(libraryName(l)) << l;
}

// Each open gives its own handle, the same card opened twice included; a
// write through one card's handle leaves the other card as it was, and
// closing one handle leaves the others open.
void TestCardContract::handlesAreDistinctAndCardsSeparate()
{
    QFETCH(Library, library);

    LoadedLibrary loaded(library);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t first = openCard(cards, 0);
    const int32_t second = openCard(cards, 1);
    const int32_t firstAgain = openCard(cards, 0);
    QVERIFY(first != 0);
    QVERIFY(second != 0);
    QVERIFY(firstAgain != 0);
    QVERIFY(first != second && first != firstAgain && second != firstAgain);

    const QByteArray secondBefore = regionBytes(cards, second);
    QVERIFY(regionBytes(cards, first) != secondBefore);
    const uint16_t value = uint16_t(~wordAt(regionBytes(cards, first), 0x10));
    cards.PLX9052_WriteWord(first, kRegion, 0x10, value);
    QCOMPARE(uint16_t(cards.PLX9052_ReadWord(firstAgain, kRegion, 0x10)), value);
    QCOMPARE(regionBytes(cards, second), secondBefore);

    cards.PLX9052_Close(first);
    QCOMPARE(uint16_t(cards.PLX9052_ReadWord(firstAgain, kRegion, 0x10)), value);
    QCOMPARE(regionBytes(cards, second), secondBefore);
}

void TestCardContract::countedCardsAreDescribedWithoutBeingOpened_data()
{
    QTest::addColumn<Library>("library");
    QTest::addColumn<QString>("kind");
    QTest::newRow(libraryName(Library::FileBackedMemoryBar))
        << Library::FileBackedMemoryBar << "memory";
    QTest::newRow(libraryName(Library::FileBackedIoBar)) << Library::FileBackedIoBar << "io";
    QTest::newRow(libraryName(Library::Simulated)) << Library::Simulated << "memory";
}

// PLX9052_DescribeCard (plx9052.h) for each counted card: its own address and region 3 as it
// is; nothing for a card not counted; and no card opened on the way, not even its decoding
// turned on.
void TestCardContract::countedCardsAreDescribedWithoutBeingOpened()
{
    QFETCH(Library, library);
    QFETCH(QString, kind);
    const QTemporaryDir traceFolder;
    const QString trace = traceFolder.filePath("trace");
    if (library == Library::Simulated)
        qputenv("VORDA_SIM_TRACE", trace.toLocal8Bit());
    LoadedLibrary loaded(library);
    QVERIFY(loaded.isValid());
    CardApi &cards = loaded.cards();
    QCOMPARE(cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), 2);

    QStringList addresses;
    for (int index = 0; index < 2; ++index) {
        const char *text = cards.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, index);
        QVERIFY(text);
        const CardDescription card = CardDescription::parse(text);
        addresses << QString::fromStdString(card.address);
        QVERIFY(!card.method.empty());
        QVERIFY(card.decodes(kRegion).has_value());
        const std::optional<CardDescription::Region> region = card.region(kRegion);
        QVERIFY(region);
        QCOMPARE(QString::fromStdString(region->kind), kind);
        QCOMPARE(region->size, uint64_t(kRegionBytes));
    }
    QCOMPARE(addresses.removeDuplicates(), 0);
    QVERIFY(!addresses.contains(QString()));
    if (library != Library::Simulated)
        QCOMPARE(addresses, (QStringList {"0000:03:00.0", "0000:04:00.0"}));

    for (int index : {2, -1, INT_MAX})
        QVERIFY(!cards.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, index));
    QVERIFY(!cards.PLX9052_DescribeCard(kPlxVendorId, 0x9030, 0));

    if (const FixtureTree *tree = loaded.tree()) {
        for (const QString &address : addresses)
            QCOMPARE(tree->enableState(address), QByteArray("0\n"));
    } else {
        QFile calls(trace);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QVERIFY(!calls.readAll().contains("PLX9052_Open"));
    }
}

QTEST_APPLESS_MAIN(TestCardContract)
#include "tst_cardcontract.moc"
