// The window's contents kept on disk before a memory test writes, and put
// back word by word: a journal survives only whole, is never replaced, and
// one word that will not go back costs that word alone.
#include "journal.h"
#include "memoryrestore.h"
#include "memorytest.h"
#include "plantedmemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestJournal : public QObject
{
    Q_OBJECT
private slots:
    void aJournalReadsBackAsWritten();
    void aDamagedJournalIsRefused_data();
    void aDamagedJournalIsRefused();
    void aJournalIsNeverReplaced();
    void restoreGoesOnPastAWordThatFails_data();
    void restoreGoesOnPastAWordThatFails();
    void nothingIsWrittenUntilTheJournalIsKept();
};

namespace {

Journal sampleJournal()
{
    Journal journal;
    journal.address = "0000:03:00.0";
    journal.identity = "10b5:9050 subsystem 10b5:2905 revision 02";
    journal.region = 3;
    journal.first = 0x40;
    for (int i = 0; i < 40; ++i)
        journal.words.push_back(static_cast<uint16_t>(0xA55A ^ (i * 0x0101)));
    return journal;
}

} // namespace

void TestJournal::aJournalReadsBackAsWritten()
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("state/tarnwell/journal").toStdString();
    const Journal journal = sampleJournal();
    QCOMPARE(QString::fromStdString(writeJournal(path, journal)), QString());
    QCOMPARE(QFile::permissions(QString::fromStdString(path)),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    std::string error;
    const std::optional<Journal> back = readJournal(path, error);
    QVERIFY2(back, error.c_str());
    QCOMPARE(back->address, journal.address);
    QCOMPARE(back->identity, journal.identity);
    QCOMPARE(back->region, journal.region);
    QCOMPARE(back->first, journal.first);
    QCOMPARE(back->words, journal.words);
    QCOMPARE(back->last(), uint64_t {0x40 + 2 * 39});
    // Nothing but the journal is left in its folder.
    QCOMPARE(QDir(QString::fromStdString(path.parent_path()))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {"journal"});
    QCOMPARE(QString::fromStdString(removeJournal(path)), QString());
    QVERIFY(!QFile::exists(QString::fromStdString(path)));
    QVERIFY(!readJournal(path, error));
}

void TestJournal::aDamagedJournalIsRefused_data()
{
    const std::string whole = journalText(sampleJournal());
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut short before its end")
        << QByteArray::fromStdString(whole.substr(0, whole.size() - 4)) << "cut short";
    QTest::newRow("cut in the words")
        << QByteArray::fromStdString(whole.substr(0, whole.size() / 2)) << "cut short";
    QTest::newRow("a word that is not hexadecimal")
        << QByteArray::fromStdString(whole).replace("A55A", "A5G5") << "word 0 is damaged";
    QTest::newRow("another file") << QByteArray("#!/bin/sh\n") << "not a memory test journal";
    QTest::newRow("region out of range")
        << QByteArray::fromStdString(whole).replace("region 3", "region 9") << "heading";
    QTest::newRow("odd first offset")
        << QByteArray::fromStdString(whole).replace("first 40", "first 41") << "heading";
    QTest::newRow("no words") << QByteArray("tarnwell memory test journal\ncard a\nidentity "
                                            "10b5:9050\nregion 3\nfirst 0\nwords 0\nend\n")
                              << "cut short";
}

void TestJournal::aDamagedJournalIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    std::string error;
    QVERIFY(!parseJournal(text.toStdString(), error));
    QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
}

void TestJournal::aJournalIsNeverReplaced()
{
    QTemporaryDir folder;
    const std::filesystem::path path = folder.filePath("journal").toStdString();
    QCOMPARE(QString::fromStdString(writeJournal(path, sampleJournal())), QString());
    Journal other = sampleJournal();
    other.words.assign(3, 0);
    const std::string refused = writeJournal(path, other);
    QVERIFY2(refused.find("will not replace") != std::string::npos, refused.c_str());
    std::string error;
    QCOMPARE(readJournal(path, error)->words, sampleJournal().words);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList {"journal"});
}

void TestJournal::restoreGoesOnPastAWordThatFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the write fails") << "failing"
                                     << "write: planted failure";
    QTest::newRow("the write is lost") << "dropped"
                                       << "read back 0000 after writing it";
}

void TestJournal::restoreGoesOnPastAWordThatFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    PlantedMemory memory(256);
    std::vector<uint16_t> wanted;
    for (int i = 0; i < 128; ++i)
        wanted.push_back(static_cast<uint16_t>(0x1234 + 7 * i));
    for (uint64_t offset = 0; offset < 256; offset += 2)
        memory.write(offset, 0);
    // The first word: once it failed, nothing went back.
    (fault == "failing" ? memory.failingWriteAt : memory.droppedWriteAt) = 0;

    const RestoreOutcome outcome = restoreWords(memory, 0, wanted);
    QCOMPARE(outcome.words, uint64_t {128});
    QCOMPARE(outcome.failed.size(), std::size_t {1});
    QCOMPARE(outcome.failed[0].offset, uint64_t {0});
    QCOMPARE(outcome.failed[0].wanted, wanted[0]);
    QCOMPARE(QString::fromStdString(outcome.failed[0].reason), reason);
    QCOMPARE(outcome.failed[0].read.has_value(), fault == "dropped");
    const std::vector<uint16_t> after = memory.readAll();
    QCOMPARE(std::vector<uint16_t>(after.begin() + 1, after.end()),
        std::vector<uint16_t>(wanted.begin() + 1, wanted.end()));
    QCOMPARE(restoreLines(outcome),
        std::vector<std::string> {"not put back at 00 (1234): " + reason.toStdString()});
}

void TestJournal::nothingIsWrittenUntilTheJournalIsKept()
{
    PlantedMemory memory(256);
    const std::vector<uint16_t> before = memory.readAll();
    std::vector<uint16_t> handed;
    const TestOutcome outcome = runMemoryTest(
        memory, {0, 0xFE}, TestPlan {}, [] { return false; }, {},
        [&](const std::vector<uint16_t> &saved) {
            handed = saved;
            return false;
        });
    QCOMPARE(handed, before);
    QCOMPARE(memory.writes, uint64_t {0});
    QVERIFY(!outcome.restore);
}

QTEST_APPLESS_MAIN(TestJournal)
#include "tst_journal.moc"
