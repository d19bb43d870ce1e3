#include "commands.h"
#include "recordingcards.h"

#include <QTest>

class TestCommands : public QObject
{
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void wordText_data();
    void wordText();
    void failedCardCallIsTold_data();
    void failedCardCallIsTold();
};

namespace {
const QString offsetRefused = QStringLiteral("端口超限!");
const QString cardRefused = QStringLiteral("板卡超限!");
const QString valueRefused = QStringLiteral("数值超限!");
} // namespace

void TestCommands::read_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("call"); // the one card call, if any
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("word"); // the word shown

    const auto reads = [](const char *name, int count, const char *offset, const char *card,
                           const char *call, const char *word) {
        QTest::newRow(name) << count << offset << card << call << QString() << word;
    };
    const auto refused = [](const char *name, int count, const char *offset, const char *card,
                             const QString &message) {
        QTest::newRow(name) << count << offset << card << QString() << message << QString();
    };
    reads("card 0 offset FE", 2, "FE", "0", "ReadWord 101 3 254", "AB");
    reads("card 1 reads through slot 1's handle", 2, "10", "1", "ReadWord 102 3 16", "AB");
    reads("empty offset is 0", 2, "", "0", "ReadWord 101 3 0", "AB");
    reads("letter beyond F is card 0", 2, "4", "G", "ReadWord 101 3 4", "AB");
    reads("card 4 of seven", 7, "2", "4", "ReadWord 105 3 2", "AB");
    refused("offset FF", 2, "FF", "0", offsetRefused);
    refused("offset and card both out: offset only", 2, "100", "9", offsetRefused);
    refused("card 2 of two", 2, "10", "2", cardRefused);
    refused("negative offset 8000", 2, "8000", "0", offsetRefused);
    refused("negative offset FFFFFFFF", 2, "FFFFFFFF", "0", offsetRefused);
    refused("offset above FFFFFFFF", 2, "100000000", "0", offsetRefused);
    refused("unreadable offset comes before an unreadable card", 2, "100000000", "100000000",
        offsetRefused);
    refused("card above FFFFFFFF", 2, "0", "100000000", cardRefused);
    refused("card A of twelve has no slot", 12, "0", "A", cardRefused);
    refused("card 5 of six has no slot", 6, "0", "5", cardRefused);
    refused("negative card with a negative count has no slot", -3, "0", "FFFFFFF0", cardRefused);
    refused("negative count refuses card 0", -3, "0", "0", cardRefused);
}

void TestCommands::read()
{
    QFETCH(int, count);
    QFETCH(QString, offset);
    QFETCH(QString, card);
    QFETCH(QString, call);
    QFETCH(QString, message);
    QFETCH(QString, word);

    RecordingCards cards;
    cards.count = static_cast<int16_t>(count);
    cards.word = 0x00AB;
    CardTable table;
    table.CardCount = cards.count;
    for (int i = 0; i < CardTable::kSlots && i < std::max(count, 1); ++i)
        table.CardHandle[i] = RecordingCards::handleOf(i);

    const CommandOutcome result = readCommand(cards, table, offset, card);

    QCOMPARE(cards.calls, call.isEmpty() ? QStringList() : QStringList {call});
    QCOMPARE(result.message.value_or(QString()), message);
    QCOMPARE(result.word.value_or(QString()), word);
}

void TestCommands::write_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");

    const auto row = [](const char *name, const char *offset, const char *value, const char *card,
                         const char *call, const QString &message) {
        QTest::newRow(name) << offset << value << card << call << message;
    };
    row("FFFF goes as -1", "10", "FFFF", "1", "WriteWord 102 3 16 -1", "");
    row("8000 goes as -32768", "10", "8000", "0", "WriteWord 101 3 16 -32768", "");
    row("7FFF goes as 32767", "10", "7FFF", "0", "WriteWord 101 3 16 32767", "");
    row("FFFF8000 fits as -32768", "FE", "FFFF8000", "0", "WriteWord 101 3 254 -32768", "");
    row("empty value writes 0", "0", "", "0", "WriteWord 101 3 0 0", "");
    row("10000 does not fit", "10", "10000", "0", "", valueRefused);
    row("value above FFFFFFFF", "10", "100000000", "0", "", valueRefused);
    row("unfit value comes before the offset check", "FF", "10000", "9", "", valueRefused);
    row("unreadable offset comes before an unfit value", "100000000", "10000", "0", "",
        offsetRefused);
    row("offset FF", "FF", "1", "0", "", offsetRefused);
    row("negative offset", "FFFF", "1", "0", "", offsetRefused);
    row("card 2 of two", "10", "1", "2", "", cardRefused);
    row("card above FFFFFFFF", "10", "1", "100000000", "", cardRefused);
    row("negative card", "10", "1", "FFFFFFFF", "", cardRefused);
}

void TestCommands::write()
{
    QFETCH(QString, offset);
    QFETCH(QString, value);
    QFETCH(QString, card);
    QFETCH(QString, call);
    QFETCH(QString, message);

    RecordingCards cards;
    CardTable table;
    table.CardCount = 2;
    table.CardHandle = {RecordingCards::handleOf(0), RecordingCards::handleOf(1), 0, 0, 0};

    const CommandOutcome result = writeCommand(cards, table, offset, value, card);

    QCOMPARE(cards.calls, call.isEmpty() ? QStringList() : QStringList {call});
    QCOMPARE(result.message.value_or(QString()), message);
    QVERIFY(!result.word);
}

void TestCommands::wordText_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("text");
    QTest::newRow("no leading zeros") << 0x00AB << "AB";
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("upper case") << 0x1ABC << "1ABC";
    QTest::newRow("-1 as its four digits") << -1 << "FFFF";
    QTest::newRow("lowest word") << -32768 << "8000";
}

void TestCommands::wordText()
{
    QFETCH(int, word);
    QFETCH(QString, text);
    QCOMPARE(::wordText(static_cast<int16_t>(word)), text);
}

void TestCommands::failedCardCallIsTold_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("word"); // "-": none, Label11 keeps its text
    QTest::addColumn<QList<int32_t>>("asked");

    const QList<int32_t> card1 {RecordingCards::handleOf(1)};
    QTest::newRow("failed read: its reason, and no word")
        << false << "10" << QByteArray("0000:03:00.0: the card is gone")
        << QStringLiteral("读卡失败!\n0000:03:00.0: the card is gone") << "" << card1;
    QTest::newRow("failed write: its reason")
        << true << "10" << QByteArray("0000:03:00.0: kernel lockdown forbids it")
        << QStringLiteral("写卡失败!\n0000:03:00.0: kernel lockdown forbids it") << "-" << card1;
    QTest::newRow("read that the library does not call failed")
        << false << "10" << QByteArray() << ""
        << "AB" << card1;
    QTest::newRow("write that the library does not call failed")
        << true << "10" << QByteArray() << ""
        << "-" << card1;
    QTest::newRow("refused read asks nothing")
        << false << "FF" << QByteArray("stale") << QStringLiteral("端口超限!") << "-"
        << QList<int32_t>();
    QTest::newRow("refused write asks nothing")
        << true << "FF" << QByteArray("stale") << QStringLiteral("端口超限!") << "-"
        << QList<int32_t>();
}

void TestCommands::failedCardCallIsTold()
{
    QFETCH(bool, write);
    QFETCH(QString, offset);
    QFETCH(QByteArray, failure);
    QFETCH(QString, message);
    QFETCH(QString, word);
    QFETCH(QList<int32_t>, asked);

    RecordingCards cards;
    cards.word = 0x00AB;
    cards.failure = failure;
    CardTable table;
    table.CardCount = 2;
    table.CardHandle = {RecordingCards::handleOf(0), RecordingCards::handleOf(1), 0, 0, 0};

    const CommandOutcome result = write ? writeCommand(cards, table, offset, u"1", u"1")
                                        : readCommand(cards, table, offset, u"1");

    QCOMPARE(result.message.value_or(QString()), message);
    QCOMPARE(result.word.value_or("-"), word);
    QCOMPARE(cards.errorsTaken, asked);
}

QTEST_APPLESS_MAIN(TestCommands)
#include "tst_commands.moc"
