// The five functions of the built libvorda.so, loaded the way the program
// loads it, on a fixture tree named by VORDA_SYSFS_ROOT.
#include "cardapi.h"
#include "carddescription.h"
#include "fixturetree.h"
#include "stderrcapture.h"
#include "vordalibrary.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <unistd.h>

class TestExportedFunctions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();
    void cardsAreCountedAndOpenedInAddressOrder();
    void wordsLandInTheOpenedCardsResource3();
    void handlesAreNonZeroUniqueAndDeadOnceClosed();
    void openThatFailsFillsNoSlotAndSaysWhy_data();
    void openThatFailsFillsNoSlotAndSaysWhy();
    void failedAccessIsToldOnceThroughTakeError();
    void describedDecodingIsTheCommandRegisters_data();
    void describedDecodingIsTheCommandRegisters();
    void oddNamesStayInTheirFields_data();
    void oddNamesStayInTheirFields();
    void slotsAreThoseOfTheLatestCount_data();
    void slotsAreThoseOfTheLatestCount();
    void decodingIsGivenBackByTheDevicesLastClose_data();
    void decodingIsGivenBackByTheDevicesLastClose();
    void openNumbersFromTheLatestCount_data();
    void openNumbersFromTheLatestCount();
    void countAndOpenAgreeBeyondTheMostThatCanBeCounted();

private:
    void useTree(const FixtureTree &tree)
    {
        qputenv("VORDA_SYSFS_ROOT", tree.deviceFolder().toLocal8Bit());
    }

    VordaLibrary m_library {VORDA_SYSFS_LIBRARY};
};

void TestExportedFunctions::init()
{
    qunsetenv("VORDA_SYSFS_ROOT");
}

void TestExportedFunctions::cleanupTestCase()
{
    qunsetenv("VORDA_SYSFS_ROOT");
}

void TestExportedFunctions::cardsAreCountedAndOpenedInAddressOrder()
{
    FixtureTree tree;
    tree.addPlxCard("0000:05:00.0");
    tree.addDevice("0000:01:00.0", 0x8086, 0x1234, {});
    tree.addPlxCard("0000:02:00.0");
    tree.addStrayEntry("stray");
    tree.addPlxCard("0000:04:01.0");
    QVERIFY(tree.isValid());
    useTree(tree);

    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(3));
    QCOMPARE(m_library.PLX9052_CountCards(0x8086, 0x1234), int16_t(1));
    const QStringList order {"0000:02:00.0", "0000:04:01.0", "0000:05:00.0"};
    for (int index = 0; index < 3; ++index) {
        int32_t handle = 0;
        QCOMPARE(
            m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, index, 0), int16_t(1));
        const QString &address = order[index];
        QCOMPARE(quint16(m_library.PLX9052_ReadWord(handle, 3, 0x10)),
            FixtureTree::patternWord(address, 3, tree.filePosition(address, 3, 0x10)));
        m_library.PLX9052_Close(handle);
    }
}

void TestExportedFunctions::wordsLandInTheOpenedCardsResource3()
{
    FixtureTree tree;
    tree.addPlxCard("0000:02:00.0", FixtureBarKind::Io);
    const QString second = "0000:03:00.0";
    tree.addPlxCard(second, FixtureBarKind::Memory);
    QVERIFY(tree.isValid());
    useTree(tree);
    const QByteArray first = tree.fileBytes("0000:02:00.0", 3);
    QByteArray expected = tree.fileBytes(second, 3);

    int32_t handle = 0;
    QCOMPARE(m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, 1, 0), int16_t(1));
    // The program passes the word widened with its sign.
    m_library.PLX9052_WriteWord(handle, 3, 0x21, int32_t(int16_t(0xBEEF)));
    QCOMPARE(m_library.PLX9052_ReadWord(handle, 3, 0x21), int16_t(0xBEEF));
    m_library.PLX9052_Close(handle);

    const qint64 position = tree.filePosition(second, 3, 0x21);
    expected[position] = char(0xEF);
    expected[position + 1] = char(0xBE);
    QCOMPARE(tree.fileBytes(second, 3), expected);
    QCOMPARE(tree.fileBytes("0000:02:00.0", 3), first);
}

void TestExportedFunctions::handlesAreNonZeroUniqueAndDeadOnceClosed()
{
    FixtureTree tree;
    const FixtureBar bar = tree.addPlxCard("0000:03:00.0");
    QVERIFY(tree.isValid());
    useTree(tree);
    const qint16 word = qint16(FixtureTree::patternWord("0000:03:00.0", 3, bar.start % 4096));

    int32_t first = 0;
    int32_t second = 0;
    QCOMPARE(m_library.PLX9052_Open(first, kPlxVendorId, kPlx9052DeviceId, 0, 0), int16_t(1));
    QCOMPARE(m_library.PLX9052_Open(second, kPlxVendorId, kPlx9052DeviceId, 0, 0), int16_t(1));
    QVERIFY(first != 0);
    QVERIFY(second != 0);
    QVERIFY(first != second);

    m_library.PLX9052_Close(0);
    m_library.PLX9052_Close(first);
    m_library.PLX9052_Close(first);
    QCOMPARE(m_library.PLX9052_ReadWord(first, 3, 0), int16_t(-1));
    QCOMPARE(m_library.PLX9052_ReadWord(second + 1000, 3, 0), int16_t(-1));
    QCOMPARE(m_library.PLX9052_ReadWord(second, 3, 0), word);

    const QByteArray before = tree.fileBytes("0000:03:00.0", 3);
    m_library.PLX9052_WriteWord(first, 3, 0, 0x1234);
    QCOMPARE(tree.fileBytes("0000:03:00.0", 3), before);
    m_library.PLX9052_Close(second);
    QCOMPARE(m_library.PLX9052_ReadWord(second, 3, 0), int16_t(-1));
    QCOMPARE(tree.enableState("0000:03:00.0"), QByteArray("0\n"));
}

void TestExportedFunctions::openThatFailsFillsNoSlotAndSaysWhy_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("line");

    QTest::newRow("index past the cards")
        << 2 << "libvorda: no card 2 with IDs 10b5:9050 in %1 (2 found)\n";
    QTest::newRow("negative index")
        << -1 << "libvorda: no card -1 with IDs 10b5:9050 in %1 (2 found)\n";
    QTest::newRow("card without resource3")
        << 1
        << "libvorda: 0000:09:00.0: cannot open %1/0000:09:00.0/resource3: "
           "No such file or directory\n";
}

void TestExportedFunctions::openThatFailsFillsNoSlotAndSaysWhy()
{
    QFETCH(int, index);
    QFETCH(QString, line);

    FixtureTree tree;
    tree.addPlxCard("0000:03:00.0");
    tree.addDevice(
        "0000:09:00.0", 0x10b5, 0x9050, {{3, FixtureBarKind::Memory, 0xfebf0000, 0x100, false}});
    QVERIFY(tree.isValid());
    useTree(tree);

    StderrCapture capture;
    int32_t slot = 77;
    QCOMPARE(m_library.PLX9052_Open(slot, kPlxVendorId, kPlx9052DeviceId, index, 0), int16_t(0));
    QCOMPARE(slot, 77);
    QCOMPARE(capture.text(), line.arg(tree.deviceFolder()).toLatin1());
}

void TestExportedFunctions::failedAccessIsToldOnceThroughTakeError()
{
    FixtureTree tree;
    tree.addPlxCard("0000:03:00.0");
    QVERIFY(tree.isValid());
    useTree(tree);
    int32_t handle = 0;
    QCOMPARE(m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, 0, 0), int16_t(1));
    const auto taken = [this](int32_t from) {
        const char *reason = m_library.PLX9052_TakeError(from);
        return reason ? QString::fromUtf8(reason) : QStringLiteral("<none>");
    };

    m_library.PLX9052_ReadWord(handle, 3, 0x10);
    QCOMPARE(taken(handle), "<none>");
    QCOMPARE(m_library.PLX9052_ReadWord(handle, 3, 0x100), int16_t(-1));
    QCOMPARE(taken(handle + 1), "<none>");
    QCOMPARE(
        taken(handle), "0000:03:00.0: the word at offset 0x100 is not inside BAR 3 (256 bytes)");
    QCOMPARE(taken(handle), "<none>");

    m_library.PLX9052_WriteWord(handle, 3, -1, 0);
    m_library.PLX9052_ReadWord(handle, 3, 0x10);
    QCOMPARE(
        taken(handle), "0000:03:00.0: the word at offset -0x1 is not inside BAR 3 (256 bytes)");
    m_library.PLX9052_Close(handle);

    m_library.PLX9052_WriteWord(handle, 3, 0x10, 0);
    QCOMPARE(taken(handle), QStringLiteral("no card is open with handle %1").arg(handle));
    QCOMPARE(taken(handle), "<none>");
}

// PLX9052_DescribeCard's decoding line: bit 0 of the command register lets I/O through, bit 1
// memory; no other bit counts.
void TestExportedFunctions::describedDecodingIsTheCommandRegisters_data()
{
    QTest::addColumn<quint16>("command");
    QTest::addColumn<QString>("decoding");
    QTest::newRow("nothing on") << quint16(0x0000) << "none";
    QTest::newRow("I/O alone") << quint16(0x0001) << "io";
    QTest::newRow("memory alone") << quint16(0x0002) << "memory";
    QTest::newRow("both") << quint16(0x0003) << "memory io";
    QTest::newRow("bus master, no decoding") << quint16(0x0004) << "none";
    QTest::newRow("every other bit, no decoding") << quint16(0xFFFC) << "none";
    QTest::newRow("memory among every other bit") << quint16(0xFFFE) << "memory";
}

void TestExportedFunctions::describedDecodingIsTheCommandRegisters()
{
    QFETCH(quint16, command);
    QFETCH(QString, decoding);
    FixtureTree tree;
    tree.addPlxCard("0000:02:00.0");
    tree.setCommand("0000:02:00.0", command);
    QVERIFY(tree.isValid());
    useTree(tree);

    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(1));
    const char *text = m_library.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, 0);
    QVERIFY(text);
    const QStringList lines
        = QString::fromUtf8(text).split('\n').filter(QRegularExpression("^decoding="));
    QCOMPARE(lines, QStringList {"decoding=" + decoding});
}

// A slot's name and the driver link's are whatever the tree holds; in PLX9052_DescribeCard's text
// each stays in its own field, escaped, and the program's parser gives the name back whole.
void TestExportedFunctions::oddNamesStayInTheirFields_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("field"); // the value as the text carries it
    QTest::newRow("a newline and a field after it")
        << QByteArray("3\nregion3=io 1") << QByteArray("3\\nregion3=io 1");
    QTest::newRow("a tab") << QByteArray("slot\t3") << QByteArray("slot\\t3");
    QTest::newRow("a carriage return") << QByteArray("3\r") << QByteArray("3\\r");
    QTest::newRow("an escape sequence")
        << QByteArray("\x1b[31mred\x1b[0m") << QByteArray("\\x1B[31mred\\x1B[0m");
    QTest::newRow("other control characters") << QByteArray("\x01\x7f") << QByteArray("\\x01\\x7F");
    QTest::newRow("a backslash before n") << QByteArray("a\\nb") << QByteArray("a\\\\nb");
    QTest::newRow("the field's separator") << QByteArray("driver=x") << QByteArray("driver=x");
    QTest::newRow("a long name with a newline")
        << QByteArray(200, 'x') + "\ndecoding=memory io\nregion3=io 1"
        << QByteArray(200, 'x') + "\\ndecoding=memory io\\nregion3=io 1";
}

void TestExportedFunctions::oddNamesStayInTheirFields()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, field);
    // The fields' names one a line, with the slot's and the driver's values.
    auto fields = [this](QByteArray &slot, QByteArray &driver) {
        QStringList names;
        const char *text = m_library.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, 0);
        if (!text)
            return names;
        const QByteArray described(text);
        for (const QByteArray &line : described.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            names << QString::fromUtf8(line.left(equals));
            if (line.startsWith("slot="))
                slot = line.mid(equals + 1);
            if (line.startsWith("driver="))
                driver = line.mid(equals + 1);
        }
        return names;
    };
    auto treeWith = [](FixtureTree &tree, const QByteArray &names) {
        tree.addPlxCard("0000:02:00.0");
        const QString slot = tree.rootFolder() + "/bus/pci/slots/" + QString::fromUtf8(names);
        QFile address(slot + "/address");
        QVERIFY(QDir().mkpath(slot) && address.open(QIODevice::WriteOnly));
        QVERIFY(address.write("0000:02:00\n") > 0);
        tree.bindDriver("0000:02:00.0", QString::fromUtf8(names));
        QVERIFY(tree.isValid());
    };

    FixtureTree plain;
    treeWith(plain, "3");
    useTree(plain);
    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(1));
    QByteArray slot, driver;
    const QStringList plainNames = fields(slot, driver);
    QCOMPARE(slot, QByteArray("3"));
    const CardDescription plainParsed
        = CardDescription::parse(m_library.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, 0));

    FixtureTree odd;
    treeWith(odd, name);
    useTree(odd);
    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(1));
    QCOMPARE(fields(slot, driver), plainNames);
    QCOMPARE(slot, field);
    QCOMPARE(driver, field);
    const CardDescription parsed
        = CardDescription::parse(m_library.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, 0));
    QCOMPARE(QByteArray::fromStdString(parsed.slot), name);
    QCOMPARE(QByteArray::fromStdString(parsed.driver.value_or("<none>")), name);
    QCOMPARE(parsed.decoding, plainParsed.decoding);
    QCOMPARE(parsed.regions.size(), plainParsed.regions.size());
    QCOMPARE(parsed.region(3)->kind, plainParsed.region(3)->kind);
}

// The slots are listed once for every card of a count: each card still gets its own, and a slot
// plugged in, taken out or renamed between two counts shows in the descriptions after the second.
void TestExportedFunctions::slotsAreThoseOfTheLatestCount_data()
{
    // Slots as "name=address of the slot"; each card's described slot, "" for none.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("slotsBefore"); // cards 0 and 1
    QTest::addColumn<QStringList>("slotsAfter");
    QTest::newRow("each card its own slot") << QStringList {"5=0000:02:00", "6=0000:03:00"}
                                            << QStringList {"5=0000:02:00", "6=0000:03:00"}
                                            << QStringList {"5", "6"} << QStringList {"5", "6"};
    QTest::newRow("a slot plugged in") << QStringList {} << QStringList {"5=0000:03:00"}
                                       << QStringList {"", ""} << QStringList {"", "5"};
    QTest::newRow("a slot taken out")
        << QStringList {"5=0000:02:00", "6=0000:03:00"} << QStringList {"6=0000:03:00"}
        << QStringList {"5", "6"} << QStringList {"", "6"};
    QTest::newRow("a slot renamed") << QStringList {"5=0000:02:00"} << QStringList {"7=0000:02:00"}
                                    << QStringList {"5", ""} << QStringList {"7", ""};
}

void TestExportedFunctions::slotsAreThoseOfTheLatestCount()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, slotsBefore);
    QFETCH(QStringList, slotsAfter);
    FixtureTree tree;
    tree.addPlxCard("0000:02:00.0");
    tree.addPlxCard("0000:03:00.0");
    QVERIFY(tree.isValid());
    const QString slotsFolder = tree.rootFolder() + "/bus/pci/slots";
    auto plug = [&](const QStringList &plugged) {
        QDir(slotsFolder).removeRecursively();
        for (const QString &slot : plugged) {
            const QString folder = slotsFolder + "/" + slot.section('=', 0, 0);
            QFile address(folder + "/address");
            QVERIFY(QDir().mkpath(folder) && address.open(QIODevice::WriteOnly));
            QVERIFY(address.write(slot.section('=', 1).toUtf8() + "\n") > 0);
        }
    };
    auto described = [this] {
        QStringList named;
        for (int32_t index = 0; index < 2; ++index) {
            const char *text
                = m_library.PLX9052_DescribeCard(kPlxVendorId, kPlx9052DeviceId, index);
            named << (text ? QString::fromStdString(CardDescription::parse(text).slot) : "<none>");
        }
        return named;
    };
    useTree(tree);

    plug(before);
    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(2));
    QCOMPARE(described(), slotsBefore);
    plug(after);
    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(2));
    QCOMPARE(described(), slotsAfter);
}

void TestExportedFunctions::decodingIsGivenBackByTheDevicesLastClose_data()
{
    // Cards 0 and 1, opened in this order; the closes in theirs, each with
    // the `enable` files of cards 0 and 1 after it.
    QTest::addColumn<QList<int>>("opens");
    QTest::addColumn<QList<int>>("closes"); // positions in opens
    QTest::addColumn<QStringList>("enables");

    QTest::newRow("one card twice, the first closed first")
        << QList<int> {0, 0} << QList<int> {0, 1} << QStringList {"1 0", "0 0"};
    QTest::newRow("one card twice, the second closed first")
        << QList<int> {0, 0} << QList<int> {1, 0} << QStringList {"1 0", "0 0"};
    QTest::newRow("one card three times")
        << QList<int> {0, 0, 0} << QList<int> {1, 0, 2} << QStringList {"1 0", "1 0", "0 0"};
    QTest::newRow("two cards: each its own")
        << QList<int> {0, 1, 1} << QList<int> {1, 0, 2} << QStringList {"1 1", "0 1", "0 0"};
}

void TestExportedFunctions::decodingIsGivenBackByTheDevicesLastClose()
{
    QFETCH(QList<int>, opens);
    QFETCH(QList<int>, closes);
    QFETCH(QStringList, enables);

    FixtureTree tree;
    const QStringList cards {"0000:03:00.0", "0000:04:00.0"};
    for (const QString &card : cards)
        tree.addPlxCard(card);
    QVERIFY(tree.isValid());
    useTree(tree);
    const auto enableStates = [&] {
        return QString::fromLatin1(
            (tree.enableState(cards[0]) + tree.enableState(cards[1])).simplified());
    };

    QList<int32_t> handles;
    for (const int card : opens) {
        int32_t handle = 0;
        QCOMPARE(
            m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, card, 0), int16_t(1));
        handles << handle;
    }
    for (int i = 0; i < closes.size(); ++i) {
        m_library.PLX9052_Close(handles[closes[i]]);
        QCOMPARE(enableStates(), enables[i]);
        if (i + 1 < closes.size()) {
            const int32_t open = handles[closes[i + 1]];
            const QString card = cards[opens[closes[i + 1]]];
            QCOMPARE(quint16(m_library.PLX9052_ReadWord(open, 3, 0)),
                FixtureTree::patternWord(card, 3, tree.filePosition(card, 3, 0)));
        }
    }
}

void TestExportedFunctions::openNumbersFromTheLatestCount_data()
{
    // Two cards counted, then the tree changed; index, and the card it opens
    // or "" for none.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("opened");

    QTest::newRow("card added below: index 0 is the counted card 0")
        << "add 0000:01:00.0" << 0 << "0000:03:00.0";
    QTest::newRow("card added below: index 1 is the counted card 1")
        << "add 0000:01:00.0" << 1 << "0000:05:00.0";
    QTest::newRow("card added: the index at the count opens nothing")
        << "add 0000:01:00.0" << 2 << "";
    QTest::newRow("card added above: the index at the count opens nothing")
        << "add 0000:07:00.0" << 2 << "";
    QTest::newRow("counted again after the change: the new list")
        << "add 0000:01:00.0, count" << 0 << "0000:01:00.0";
    QTest::newRow("card 0 gone: card 1 keeps its number")
        << "remove 0000:03:00.0" << 1 << "0000:05:00.0";
    QTest::newRow("card 0 gone: its number opens nothing") << "remove 0000:03:00.0" << 0 << "";
}

void TestExportedFunctions::openNumbersFromTheLatestCount()
{
    QFETCH(QString, change);
    QFETCH(int, index);
    QFETCH(QString, opened);

    FixtureTree tree;
    tree.addPlxCard("0000:05:00.0");
    tree.addPlxCard("0000:03:00.0");
    QVERIFY(tree.isValid());
    useTree(tree);
    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(2));

    for (const QString &step : change.split(", ")) {
        const QString address = step.section(' ', 1);
        if (step.startsWith("add"))
            tree.addPlxCard(address);
        if (step.startsWith("remove"))
            QVERIFY(QFile::remove(tree.devicePath(address)));
        if (step == "count")
            QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(3));
    }
    QVERIFY(tree.isValid());

    StderrCapture capture;
    int32_t handle = 0;
    const int16_t result = m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, index, 0);
    QCOMPARE(result, int16_t(opened.isEmpty() ? 0 : 1));
    if (opened.isEmpty()) {
        QVERIFY2(!capture.text().isEmpty(), "a failed open says why");
        return;
    }
    QCOMPARE(quint16(m_library.PLX9052_ReadWord(handle, 3, 0)),
        FixtureTree::patternWord(opened, 3, tree.filePosition(opened, 3, 0)));
    m_library.PLX9052_Close(handle);
}

void TestExportedFunctions::countAndOpenAgreeBeyondTheMostThatCanBeCounted()
{
    // More devices than a signed 16-bit count tells: links to one folder of
    // PLX IDs, named by addresses above a real card's.
    FixtureTree tree;
    const int most = INT16_MAX;
    tree.addStrayEntry("ids");
    const QByteArray ids = QFile::encodeName(tree.devicePath("ids"));
    for (int i = 0; i <= most; ++i) {
        const QString name = QStringLiteral("%1:%2:%3.0")
                                 .arg(1 + (i >> 13), 4, 16, QLatin1Char('0'))
                                 .arg(i >> 5 & 0xFF, 2, 16, QLatin1Char('0'))
                                 .arg(i & 0x1F, 2, 16, QLatin1Char('0'));
        QVERIFY(
            symlink(ids.constData(), QFile::encodeName(tree.devicePath(name)).constData()) == 0);
    }
    tree.addPlxCard("0000:03:00.0");
    QVERIFY(tree.isValid());
    useTree(tree);

    QCOMPARE(m_library.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(most));
    StderrCapture capture;
    int32_t handle = 0;
    QCOMPARE(m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, most, 0), int16_t(0));
    QCOMPARE(
        m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, most + 1, 0), int16_t(0));
    QCOMPARE(m_library.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, 0, 0), int16_t(1));
    QCOMPARE(quint16(m_library.PLX9052_ReadWord(handle, 3, 0)),
        FixtureTree::patternWord("0000:03:00.0", 3, tree.filePosition("0000:03:00.0", 3, 0)));
    m_library.PLX9052_Close(handle);
}

QTEST_APPLESS_MAIN(TestExportedFunctions)
#include "tst_exportedfunctions.moc"
