// The optional functions of every libvorda.so of ours that has them:
// accesses of 1, 2 and 4 bytes, and the wait for a card's interrupt, on the
// real library's file-backed BARs and on the simulated library.
#include "loadedlibrary.h"

#include <QByteArray>
#include <QTest>

#include <climits>

namespace {

uint32_t bytesAt(const QByteArray &bytes, int offset, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= uint32_t(uint8_t(bytes[offset + i])) << (8 * i);
    return value;
}

QString takenReason(CardApi &cards, int32_t handle)
{
    const char *reason = cards.PLX9052_TakeError(handle);
    return reason ? QString::fromUtf8(reason) : QString();
}

} // namespace

class TestSizedAccess : public QObject
{
    Q_OBJECT

private slots:
    void init() { qunsetenv("VORDA_SYSFS_ROOT"); }

    void sizedAccess_data();
    void sizedAccess();
    void resourceFilesCarryNoInterrupt();
};

void TestSizedAccess::sizedAccess_data()
{
    QTest::addColumn<Library>("library");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("reaches");

    const auto row = [](Library library, const char *name, int width, int offset, bool reaches) {
        QTest::addRow("%s: %s", libraryName(library), name)
            << library << width << offset << reaches;
    };
    for (Library l : kLibraries) {
        row(l, "byte at an odd offset", 1, 0x21, true);
        row(l, "last byte", 1, kRegionBytes - 1, true);
        row(l, "byte past the end", 1, kRegionBytes, false);
        row(l, "word", 2, 0x10, true);
        row(l, "word at an odd offset", 2, 0x11, false);
        row(l, "long", 4, 0x20, true);
        row(l, "last long", 4, kRegionBytes - 4, true);
        row(l, "long at the end", 4, kRegionBytes, false);
        row(l, "long at a word's offset", 4, 0x22, false);
        row(l, "long at offset -4", 4, -4, false);
        row(l, "long at the largest aligned offset", 4, INT_MAX - 3, false);
        row(l, "width 3", 3, 0x20, false);
        row(l, "width 0", 0, 0x20, false);
        row(l, "width 8", 8, 0x20, false);
        row(l, "width -1", -1, 0x20, false);
    }
}

// An access that reaches the region moves exactly its width of bytes, the
// lowest byte at the offset; a read clears the bytes above its width and a
// write drops them. Any other access changes nothing, leaves the read's value
// alone and tells why, once.
void TestSizedAccess::sizedAccess()
{
    QFETCH(Library, library);
    QFETCH(int, width);
    QFETCH(int, offset);
    QFETCH(bool, reaches);

    LoadedLibrary loaded(library);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t handle = openCard(cards, 0);
    QVERIFY(handle != 0);
    const QByteArray before = regionBytes(cards, handle);

    uint32_t value = 0xA5A5A5A5;
    QCOMPARE(cards.PLX9052_ReadRegion(handle, kRegion, offset, width, &value), int16_t(reaches));
    QCOMPARE(value, reaches ? bytesAt(before, offset, width) : 0xA5A5A5A5);
    QCOMPARE(takenReason(cards, handle).isEmpty(), reaches);
    QCOMPARE(takenReason(cards, handle), QString());

    const uint32_t written = ~(reaches ? bytesAt(before, offset, width) : 0u);
    QCOMPARE(cards.PLX9052_WriteRegion(handle, kRegion, offset, width, written), int16_t(reaches));
    QCOMPARE(takenReason(cards, handle).isEmpty(), reaches);
    QByteArray expected = before;
    for (int i = 0; reaches && i < width; ++i)
        expected[offset + i] = char(uint8_t(written >> (8 * i)));
    QCOMPARE(regionBytes(cards, handle), expected);
}

// A card reached through its resource files cannot be waited on; the reason
// says so and where to turn. A handle that names no card fails the same way.
void TestSizedAccess::resourceFilesCarryNoInterrupt()
{
    LoadedLibrary loaded(Library::FileBackedMemoryBar);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    const int32_t handle = openCard(cards, 0);
    QVERIFY(handle != 0);
    QCOMPARE(cards.PLX9052_WaitInterrupt(handle, 10), int16_t(-1));
    const QString reason = takenReason(cards, handle);
    QVERIFY2(reason.contains("resource files") && reason.contains("vfio-pci"), qPrintable(reason));

    QCOMPARE(cards.PLX9052_WaitInterrupt(handle + 100, 0), int16_t(-1));
    QVERIFY(!takenReason(cards, handle + 100).isEmpty());
    uint32_t value = 0;
    QCOMPARE(cards.PLX9052_ReadRegion(handle, kRegion, 0, 2, nullptr), int16_t(0));
    QCOMPARE(cards.PLX9052_ReadRegion(handle + 100, kRegion, 0, 2, &value), int16_t(0));
    QVERIFY(!takenReason(cards, handle + 100).isEmpty());
}

QTEST_APPLESS_MAIN(TestSizedAccess)
#include "tst_sizedaccess.moc"
