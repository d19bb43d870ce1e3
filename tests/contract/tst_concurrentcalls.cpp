// Each card library runs one call at a time: a thread gives every card back
// through the program's last-resort close (as Qt's Wayland event thread may)
// while another thread loops writes and reads on them. Built for the
// ThreadSanitizer and AddressSanitizer builds too: there a race or an access
// to a closed BAR is a report, here a crash or a wrong word. Every access is
// either done (the word written reads back) or failed with a reason.
#include "cardtable.h"
#include "lastresortclose.h"
#include "loadedlibrary.h"

#include <QTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCards = 2;
constexpr int kRounds = 40;
// Accesses made before the close starts, and failed ones after it, per round.
constexpr int kDoneBefore = 20;
constexpr int kFailedAfter = 10;

// What the accessing thread saw in one round.
struct Accesses
{
    int done = 0;
    int failedWithReason = 0;
    std::vector<std::string> faults; // each a wrong word or a failure without a reason
};

// One access of the loop: a write of a word that is never FFFF, then a read
// of it. A failed access leaves its reason; a write that failed is not read.
void writeAndRead(CardApi &cards, int32_t handle, int32_t offset, uint16_t word, Accesses &seen)
{
    cards.PLX9052_WriteWord(handle, kRegion, offset, static_cast<int16_t>(word));
    if (const char *reason = cards.PLX9052_TakeError(handle)) {
        ++seen.failedWithReason;
        if (!*reason)
            seen.faults.push_back("a write failed with an empty reason");
        return;
    }
    const auto read = static_cast<uint16_t>(cards.PLX9052_ReadWord(handle, kRegion, offset));
    const char *reason = cards.PLX9052_TakeError(handle);
    if (read == word && !reason) {
        ++seen.done;
    } else if (read == 0xFFFF && reason && *reason) {
        ++seen.failedWithReason;
    } else {
        seen.faults.push_back("offset " + std::to_string(offset) + ": wrote " + std::to_string(word)
            + ", read " + std::to_string(read)
            + (reason ? std::string(", reason: ") + reason : std::string(", no reason")));
    }
}

} // namespace

class TestConcurrentCalls : public QObject
{
    Q_OBJECT
private slots:
    void closeBesideAccesses_data();
    void closeBesideAccesses();
};

void TestConcurrentCalls::closeBesideAccesses_data()
{
    QTest::addColumn<Library>("library");
    for (const Library library : kLibraries)
        QTest::newRow(libraryName(library)) << library;
}

void TestConcurrentCalls::closeBesideAccesses()
{
    QFETCH(Library, library);
    LoadedLibrary loaded(library);
    QVERIFY(loaded.isValid());
    VordaLibrary &cards = loaded.cards();
    QCOMPARE(cards.PLX9052_CountCards(kPlxVendorId, kPlx9052DeviceId), int16_t(kCards));

    int failedWithReason = 0;
    for (int round = 0; round < kRounds; ++round) {
        CardTable table;
        for (int card = 0; card < kCards; ++card)
            QCOMPARE(
                cards.PLX9052_Open(table.CardHandle[card], kPlxVendorId, kPlx9052DeviceId, card, 0),
                int16_t(1));
        LastResortClose lastResort(cards, table, [] { return false; });

        std::atomic<int> doneSoFar = 0;
        std::atomic<bool> closed = false;
        Accesses seen;
        std::thread accessing([&] {
            int failedAfterClose = 0;
            for (uint16_t step = 0; failedAfterClose < kFailedAfter; ++step) {
                const bool wasClosed = closed.load();
                const int before = seen.failedWithReason;
                const int card = step % kCards;
                writeAndRead(cards, table.CardHandle[card], (step * 2) % 256,
                    static_cast<uint16_t>(step % 0xFFFF), seen);
                if (wasClosed && seen.failedWithReason > before)
                    ++failedAfterClose;
                doneSoFar = seen.done;
            }
        });
        while (doneSoFar.load() < kDoneBefore)
            std::this_thread::yield();
        std::thread closing([&] {
            lastResort.run();
            closed = true;
        });
        closing.join();
        accessing.join();

        QVERIFY2(seen.faults.empty(),
            seen.faults.empty()
                ? ""
                : ("round " + std::to_string(round) + ": " + seen.faults.front()).c_str());
        QVERIFY(seen.done >= kDoneBefore);
        QVERIFY(seen.failedWithReason >= kFailedAfter);
        failedWithReason += seen.failedWithReason;
    }
    qInfo("%d rounds, %d accesses failed with a reason", kRounds, failedWithReason);
}

QTEST_APPLESS_MAIN(TestConcurrentCalls)
#include "tst_concurrentcalls.moc"
