#include "cardlibraryerror.h"
#include "startup.h"
#include "vordalibrary.h"

#include <QTest>
#include <dlfcn.h>

// NOREADWORD_LIBRARY and SIM_LIBRARY are full paths set by the build.
class TestCardLoading : public QObject
{
    Q_OBJECT
private slots:
    void nothingIsLoadedBeforeTheFirstCall();
    void missingLibraryFailsAtTheFirstCall_data();
    void missingLibraryFailsAtTheFirstCall();
    void missingFunctionFailsOnlyItsOwnCall();
    void loadedLibraryServesEveryCall();
    void absentOptionalFunctionsAreNoFailure();

private:
    static QString fixtureCalls();
};

QString TestCardLoading::fixtureCalls()
{
    void *library = dlopen(NOREADWORD_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return QStringLiteral("<not loaded>");
    auto log = reinterpret_cast<const char *(*)()>(dlsym(library, "fixtureCallLog"));
    const QString calls = QString::fromLatin1(log());
    dlclose(library);
    return calls;
}

void TestCardLoading::nothingIsLoadedBeforeTheFirstCall()
{
    VordaLibrary cards(NOREADWORD_LIBRARY);
    QCOMPARE(fixtureCalls(), QStringLiteral("<not loaded>"));
    QCOMPARE(cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(2));
    QVERIFY(fixtureCalls().startsWith("CountCards;"));
}

void TestCardLoading::missingLibraryFailsAtTheFirstCall_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("absolute path of no file")
        << QString("/nonexistent-tarnwell/libtarnwell-no-such-library.so")
        << QString("cannot open shared object file");
    // dlopen would search for it, the current folder too.
    QTest::newRow("bare file name of a library the loader finds")
        << QString("libc.so.6") << QString("not an absolute path");
    QTest::newRow("relative path") << QString("lib/libvorda.so") << QString("not an absolute path");
}

void TestCardLoading::missingLibraryFailsAtTheFirstCall()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    VordaLibrary cards(file.toStdString());
    QVERIFY(!cards.failed());
    try {
        cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId);
        QFAIL("the count did not fail");
    } catch (const CardLibraryError &error) {
        const QString what = QString::fromLocal8Bit(error.what());
        QVERIFY2(what.contains(file), qPrintable(what));
        QVERIFY2(what.contains(reason), qPrintable(what));
    }
    QVERIFY(cards.failed());
    QCOMPARE(cards.loadedFile(), std::string());
}

void TestCardLoading::missingFunctionFailsOnlyItsOwnCall()
{
    VordaLibrary cards(NOREADWORD_LIBRARY);
    CardTable table;
    QVERIFY(startCards(cards, table).showWindow);
    cards.PLX9052_WriteWord(table.CardHandle[0], 3, 0x10, 1);
    const QString before = fixtureCalls();
    QVERIFY2(before.endsWith("Open;Open;WriteWord;"), qPrintable(before));

    try {
        cards.PLX9052_ReadWord(table.CardHandle[0], 3, 0x10);
        QFAIL("the read did not fail");
    } catch (const CardLibraryError &error) {
        const QString what = QString::fromLocal8Bit(error.what());
        QVERIFY2(what.contains(NOREADWORD_LIBRARY), qPrintable(what));
        QVERIFY2(what.contains("PLX9052_ReadWord"), qPrintable(what));
        QVERIFY2(what.contains("undefined symbol"), qPrintable(what));
    }
    // Once failed, the library is reached no more: not even to close.
    QVERIFY_THROWS_EXCEPTION(CardLibraryError, cards.PLX9052_Close(table.CardHandle[0]));
    QCOMPARE(fixtureCalls(), before);
}

void TestCardLoading::loadedLibraryServesEveryCall()
{
    VordaLibrary cards(SIM_LIBRARY);
    CardTable table;
    QVERIFY(startCards(cards, table).showWindow);
    cards.PLX9052_WriteWord(table.CardHandle[1], 3, 0x10, int16_t(0xBEEF));
    QCOMPARE(cards.PLX9052_ReadWord(table.CardHandle[1], 3, 0x10), int16_t(0xBEEF));
    cards.PLX9052_Close(table.CardHandle[1]);
    QVERIFY(!cards.failed());
    QCOMPARE(cards.loadedFile(), std::string(SIM_LIBRARY));
}

// A library of the five functions alone: the optional ones say they are
// absent, reach nothing, and the library goes on serving.
void TestCardLoading::absentOptionalFunctionsAreNoFailure()
{
    VordaLibrary cards(FIVEFUNCTIONS_LIBRARY);
    int32_t handle = 0;
    QCOMPARE(cards.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, 0, 0), int16_t(1));
    uint32_t value = 7;
    QCOMPARE(cards.PLX9052_ReadRegion(handle, 0, 0x4C, 4, &value), CardApi::kAbsent);
    QCOMPARE(value, 7u);
    QCOMPARE(cards.PLX9052_WriteRegion(handle, 0, 0x4C, 4, 0x41), CardApi::kAbsent);
    QCOMPARE(cards.PLX9052_WaitInterrupt(handle, 0), CardApi::kAbsent);
    QVERIFY(!cards.failed());
    QCOMPARE(cards.PLX9052_ReadWord(handle, 3, 0x10), int16_t(0x1234));
}

QTEST_APPLESS_MAIN(TestCardLoading)
#include "tst_cardloading.moc"
