// The server's answers to whole requests, on a small stand-in card: what the client is told
// about the device, its regions and its interrupt, where reads and writes go, errors, and no
// reply where the client asks for none.
#include "session.h"
#include "testbytes.h"
#include "wire.h"

#include <QTest>
#include <QtEndian>
#include <cerrno>
#include <sys/eventfd.h>

using namespace cardserver;
using namespace Qt::StringLiterals;

namespace {

// BAR 0 128 bytes of memory, BAR 1 128 bytes of I/O, BAR 3 4 KiB of memory. A read gives the
// access's width in the top byte and its offset below; the card remembers its last write.
class StandInCard : public Card
{
public:
    PciIdentity identity() const override
    {
        return {0x10B5, 0x9050, 2, 0x068000, 0x1234, 0x5678, 1};
    }
    Bars bars() const override
    {
        Bars bars;
        bars[0] = {128, false, false};
        bars[1] = {128, true, false};
        bars[3] = {4096, false, false};
        return bars;
    }
    uint32_t read(int bar, uint64_t offset, unsigned width) override
    {
        const uint32_t value = (width << 24) | (uint32_t(bar) << 16) | uint32_t(offset);
        return width == 4 ? value : value & ((1u << (8 * width)) - 1);
    }
    void write(int bar, uint64_t offset, unsigned width, uint32_t value) override
    {
        lastWrite = QString("%1:%2/%3=%4").arg(bar).arg(offset, 0, 16).arg(width).arg(value, 0, 16);
        if (bar == 0 && offset == 0x4C)
            asserted = value & 0x40;
    }
    bool interruptAsserted() const override { return asserted; }
    void reset() override { ++resets; }

    QString lastWrite;
    bool asserted = false;
    int resets = 0;
};

Message request(quint16 command, quint32 flags, const QByteArray &body)
{
    Message message;
    message.header.id = 0x4242;
    message.header.command = command;
    message.header.size = quint32(wire::headerSize + body.size());
    message.header.flags = flags;
    const auto bytes = bytesOf(body);
    message.body.assign(bytes.begin(), bytes.end());
    return message;
}

QByteArray versionBody()
{
    return Bytes().u16(0).u16(0).text(R"({"capabilities":{"max_msg_fds":16}})"
                                      "\0"_ba);
}

// Sends REQUEST, having agreed on the version first; the reply's bytes, or a null array when none.
QByteArray exchange(Session &session, Message request)
{
    const auto reply = session.handle(request);
    if (!reply)
        return {};
    return QByteArray(reinterpret_cast<const char *>(reply->data()), qsizetype(reply->size()));
}

void agree(Session &session)
{
    const QByteArray reply = exchange(session, request(wire::Version, 0, versionBody()));
    QVERIFY(!reply.isEmpty());
}

// A session past the version whose interrupt signals an eventfd: what the interrupt tests do to
// it (INTCSR written, the line unmasked) and the signals counted since the last count.
class SignalledSession
{
public:
    explicit SignalledSession(bool earlyUnmask = false)
        : m_session(m_card, earlyUnmask)
    {
        m_agreed = !exchange(m_session, request(wire::Version, 0, versionBody())).isEmpty();
        const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0)
            return;
        m_observer = Fd(::dup(fd));
        Message trigger = request(wire::DeviceSetIrqs, 0,
            Bytes()
                .u32(20)
                .u32(wire::irqDataEventfd | wire::irqActionTrigger)
                .u32(0)
                .u32(0)
                .u32(1));
        trigger.fds.emplace_back(fd);
        exchange(m_session, std::move(trigger));
    }

    bool isReady() const { return m_agreed && m_observer.valid(); }
    Session &session() { return m_session; }

    void writeIntcsr(quint32 value)
    {
        exchange(m_session,
            request(wire::RegionWrite, wire::noReply, Bytes().u64(0x4C).u32(0).u32(4).u32(value)));
    }
    void unmask()
    {
        exchange(m_session,
            request(wire::DeviceSetIrqs, 0,
                Bytes()
                    .u32(20)
                    .u32(wire::irqDataNone | wire::irqActionUnmask)
                    .u32(0)
                    .u32(0)
                    .u32(1)));
    }
    quint32 signalsSeen()
    {
        uint64_t count = 0;
        return ::read(m_observer.get(), &count, sizeof count) == sizeof count ? quint32(count) : 0;
    }

private:
    StandInCard m_card;
    Session m_session;
    bool m_agreed = false;
    Fd m_observer;
};

} // namespace

class TestCardSession : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void versionComesFirst();
    void versionReply();
    void noReplyWhenAskedForNone();
    void writesReachTheCard_data();
    void writesReachTheCard();
    void interruptThroughTheEventfd();
    void unmaskAfterTheClear_data();
    void unmaskAfterTheClear();
    void reset();
};

void TestCardSession::answers_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<quint32>("error");
    QTest::addColumn<QByteArray>("reply");

    const quint32 rw = wire::regionFlagRead | wire::regionFlagWrite;
    auto regionInfo = [](quint32 index) {
        return QByteArray(Bytes().u32(32).u32(0).u32(index).u32(0).u64(0).u64(0));
    };
    auto regionReply = [](quint32 flags, quint32 index, quint64 size) {
        return QByteArray(Bytes().u32(32).u32(flags).u32(index).u32(0).u64(size).u64(0));
    };
    auto irqInfo
        = [](quint32 index) { return QByteArray(Bytes().u32(16).u32(0).u32(index).u32(0)); };
    auto read = [](quint64 offset, quint32 region, quint32 count) {
        return QByteArray(Bytes().u64(offset).u32(region).u32(count));
    };

    QTest::newRow("device info: PCI, resettable, 9 regions, 5 interrupts")
        << int(wire::DeviceGetInfo) << QByteArray(Bytes().u32(16).u32(0).u32(0).u32(0)) << 0u
        << QByteArray(Bytes().u32(16).u32(3).u32(9).u32(5));
    QTest::newRow("region info: BAR 0, 128 bytes")
        << int(wire::DeviceGetRegionInfo) << regionInfo(0) << 0u << regionReply(rw, 0, 128);
    QTest::newRow("region info: BAR 1, 128 bytes")
        << int(wire::DeviceGetRegionInfo) << regionInfo(1) << 0u << regionReply(rw, 1, 128);
    QTest::newRow("region info: BAR 2, absent")
        << int(wire::DeviceGetRegionInfo) << regionInfo(2) << 0u << regionReply(0, 2, 0);
    QTest::newRow("region info: BAR 3, 4 KiB")
        << int(wire::DeviceGetRegionInfo) << regionInfo(3) << 0u << regionReply(rw, 3, 4096);
    QTest::newRow("region info: no expansion ROM")
        << int(wire::DeviceGetRegionInfo) << regionInfo(6) << 0u << regionReply(0, 6, 0);
    QTest::newRow("region info: config space, 256 bytes")
        << int(wire::DeviceGetRegionInfo) << regionInfo(7) << 0u << regionReply(rw, 7, 256);
    QTest::newRow("region info: no VGA")
        << int(wire::DeviceGetRegionInfo) << regionInfo(8) << 0u << regionReply(0, 8, 0);
    QTest::newRow("region info: index 9, none")
        << int(wire::DeviceGetRegionInfo) << regionInfo(9) << quint32(EINVAL) << QByteArray();
    QTest::newRow("irq info: INTx, one, maskable")
        << int(wire::DeviceGetIrqInfo) << irqInfo(0) << 0u
        << QByteArray(Bytes().u32(16).u32(7).u32(0).u32(1));
    QTest::newRow("irq info: no MSI") << int(wire::DeviceGetIrqInfo) << irqInfo(1) << 0u
                                      << QByteArray(Bytes().u32(16).u32(1).u32(1).u32(0));
    QTest::newRow("irq info: index 5, none")
        << int(wire::DeviceGetIrqInfo) << irqInfo(5) << quint32(EINVAL) << QByteArray();

    QTest::newRow("read: INTCSR, 4 bytes")
        << int(wire::RegionRead) << read(0x4C, 0, 4) << 0u
        << QByteArray(Bytes().u64(0x4C).u32(0).u32(4).u32(0x0400004C));
    QTest::newRow("read: 2 bytes of BAR 1")
        << int(wire::RegionRead) << read(0x52, 1, 2) << 0u
        << QByteArray(Bytes().u64(0x52).u32(1).u32(2).u16(0x0052));
    QTest::newRow("read: 8 bytes as two words")
        << int(wire::RegionRead) << read(0x10, 3, 8) << 0u
        << QByteArray(Bytes().u64(0x10).u32(3).u32(8).u32(0x04030010).u32(0x04030014));
    QTest::newRow("read: 3 unaligned bytes as 1 then 2")
        << int(wire::RegionRead) << read(0x7D, 0, 3) << 0u
        << QByteArray(Bytes().u64(0x7D).u32(0).u32(3).text("\x7D"_ba).u16(0x007E));
    QTest::newRow("read: the last byte of BAR 0")
        << int(wire::RegionRead) << read(0x7F, 0, 1) << 0u
        << QByteArray(Bytes().u64(0x7F).u32(0).u32(1).text("\x7F"_ba));
    QTest::newRow("read: across BAR 0's end")
        << int(wire::RegionRead) << read(0x7E, 0, 4) << quint32(EINVAL) << QByteArray();
    QTest::newRow("read: past BAR 0's end")
        << int(wire::RegionRead) << read(0x80, 0, 1) << quint32(EINVAL) << QByteArray();
    QTest::newRow("read: an absent BAR")
        << int(wire::RegionRead) << read(0, 2, 4) << quint32(EINVAL) << QByteArray();
    QTest::newRow("read: offset that wraps")
        << int(wire::RegionRead) << read(~0ull, 3, 2) << quint32(EINVAL) << QByteArray();
    QTest::newRow("read: config, vendor and device")
        << int(wire::RegionRead) << read(0, 7, 4) << 0u
        << QByteArray(Bytes().u64(0).u32(7).u32(4).u16(0x10B5).u16(0x9050));
    QTest::newRow("read: a malformed body")
        << int(wire::RegionRead) << QByteArray("\1\2\3") << quint32(EINVAL) << QByteArray();

    QTest::newRow("DMA map: accepted, nothing to say")
        << int(wire::DmaMap) << QByteArray(Bytes().u32(32).u32(3).u64(0).u64(0x100000).u64(0x1000))
        << 0u << QByteArray("");
    QTest::newRow("DMA unmap: its fields echoed")
        << int(wire::DmaUnmap) << QByteArray(Bytes().u32(24).u32(0).u64(0x100000).u64(0x1000)) << 0u
        << QByteArray(Bytes().u32(24).u32(0).u64(0x100000).u64(0x1000));
    QTest::newRow("DMA read: not a request a client sends")
        << 11 << QByteArray(Bytes().u64(0).u32(4)) << quint32(ENOSYS) << QByteArray();
    QTest::newRow("an unknown command") << 99 << QByteArray() << quint32(ENOSYS) << QByteArray();
}

void TestCardSession::answers()
{
    QFETCH(int, command);
    QFETCH(QByteArray, body);
    QFETCH(quint32, error);
    QFETCH(QByteArray, reply);

    StandInCard card;
    Session session(card);
    agree(session);
    const QByteArray answer = exchange(session, request(quint16(command), 0, body));
    QVERIFY(answer.size() >= int(wire::headerSize));
    QCOMPARE(qFromLittleEndian<quint16>(answer.constData()), quint16(0x4242));
    QCOMPARE(qFromLittleEndian<quint16>(answer.constData() + 2), quint16(command));
    QCOMPARE(qFromLittleEndian<quint32>(answer.constData() + 4), quint32(answer.size()));
    const quint32 flags = qFromLittleEndian<quint32>(answer.constData() + 8);
    QCOMPARE(flags, error ? wire::typeReply | wire::errorFlag : wire::typeReply);
    QCOMPARE(qFromLittleEndian<quint32>(answer.constData() + 12), error);
    QCOMPARE(answer.mid(wire::headerSize), reply);
}

void TestCardSession::versionComesFirst()
{
    StandInCard card;
    Session session(card);
    const QByteArray early
        = exchange(session, request(wire::DeviceGetInfo, 0, Bytes().u32(16).u32(0).u32(0).u32(0)));
    QCOMPARE(qFromLittleEndian<quint32>(early.constData() + 12), quint32(EINVAL));
    const QByteArray wrongMajor
        = exchange(session, request(wire::Version, 0, Bytes().u16(1).u16(0)));
    QCOMPARE(qFromLittleEndian<quint32>(wrongMajor.constData() + 12), quint32(EINVAL));
    agree(session);
    const QByteArray later
        = exchange(session, request(wire::DeviceGetInfo, 0, Bytes().u32(16).u32(0).u32(0).u32(0)));
    QCOMPARE(qFromLittleEndian<quint32>(later.constData() + 8), wire::typeReply);
}

void TestCardSession::versionReply()
{
    StandInCard card;
    Session session(card);
    const QByteArray reply = exchange(session, request(wire::Version, 0, versionBody()));
    QCOMPARE(qFromLittleEndian<quint32>(reply.constData() + 8), wire::typeReply);
    QCOMPARE(qFromLittleEndian<quint16>(reply.constData() + 16), quint16(0));
    QCOMPARE(qFromLittleEndian<quint16>(reply.constData() + 18), quint16(0));
    // QEMU's client reads the capabilities as a NUL-terminated JSON object.
    QVERIFY(reply.endsWith('\0'));
    QCOMPARE(reply.mid(20).chopped(1),
        R"({"capabilities":{"max_msg_fds":8,"max_data_xfer_size":1048576}})"_ba);
}

void TestCardSession::noReplyWhenAskedForNone()
{
    StandInCard card;
    Session session(card);
    agree(session);
    const QByteArray posted = exchange(session,
        request(wire::RegionWrite, wire::noReply, Bytes().u64(0x50).u32(0).u32(4).u32(0x1234)));
    QVERIFY(posted.isNull());
    QCOMPARE(card.lastWrite, "0:50/4=1234");
    // Not even an error is sent back.
    QVERIFY(
        exchange(session, request(wire::RegionRead, wire::noReply, Bytes().u64(0x80).u32(0).u32(4)))
            .isNull());
}

void TestCardSession::writesReachTheCard_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("lastWrite");
    QTest::newRow("4 bytes of BAR 0")
        << QByteArray(Bytes().u64(0x50).u32(0).u32(4).u32(0x12345678)) << "0:50/4=12345678";
    QTest::newRow("2 bytes of BAR 3")
        << QByteArray(Bytes().u64(0xFFE).u32(3).u32(2).u16(0xBEEF)) << "3:ffe/2=beef";
    QTest::newRow("1 byte of BAR 1")
        << QByteArray(Bytes().u64(0x13).u32(1).u32(1).text("\x5A"_ba)) << "1:13/1=5a";
    QTest::newRow("8 bytes, the second word last")
        << QByteArray(Bytes().u64(0x8).u32(3).u32(8).u32(1).u32(0xCAFE)) << "3:c/4=cafe";
    QTest::newRow("past the end, nothing")
        << QByteArray(Bytes().u64(0x80).u32(0).u32(4).u32(1)) << "";
}

void TestCardSession::writesReachTheCard()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, lastWrite);
    StandInCard card;
    Session session(card);
    agree(session);
    exchange(session, request(wire::RegionWrite, 0, body));
    QCOMPARE(card.lastWrite, lastWrite);
}

// The stand-in asserts its line while bit 6 of its INTCSR is set.
void TestCardSession::interruptThroughTheEventfd()
{
    SignalledSession signalled;
    QVERIFY(signalled.isReady());
    Session &session = signalled.session();
    QVERIFY(session.interruptLine().hasTrigger());

    signalled.writeIntcsr(0x00);
    QCOMPARE(signalled.signalsSeen(), 0u);
    signalled.writeIntcsr(0x40);
    QCOMPARE(signalled.signalsSeen(), 1u);
    // Masked by the signal: no second one however often the line is seen asserted.
    signalled.writeIntcsr(0x40);
    QCOMPARE(signalled.signalsSeen(), 0u);
    QVERIFY(session.interruptLine().masked());
    // Unmasked while still asserted: signalled again.
    signalled.unmask();
    QCOMPARE(signalled.signalsSeen(), 1u);
    signalled.writeIntcsr(0x00);
    signalled.unmask();
    QCOMPARE(signalled.signalsSeen(), 0u);
    // Masked by the client: the line's rise waits for the unmask.
    exchange(session,
        request(wire::DeviceSetIrqs, 0,
            Bytes().u32(20).u32(wire::irqDataNone | wire::irqActionMask).u32(0).u32(0).u32(1)));
    signalled.writeIntcsr(0x40);
    QCOMPARE(signalled.signalsSeen(), 0u);
    signalled.unmask();
    QCOMPARE(signalled.signalsSeen(), 1u);
    // Signalling off: the eventfd hears nothing more.
    exchange(session,
        request(wire::DeviceSetIrqs, 0,
            Bytes().u32(20).u32(wire::irqDataNone | wire::irqActionTrigger).u32(0).u32(0).u32(0)));
    QVERIFY(!session.interruptLine().hasTrigger());
    signalled.unmask();
    QCOMPARE(signalled.signalsSeen(), 0u);
}

void TestCardSession::unmaskAfterTheClear_data()
{
    QTest::addColumn<bool>("earlyUnmask");
    QTest::addColumn<quint32>("afterClear");
    QTest::newRow("in order: the clear is seen") << false << quint32(0);
    QTest::newRow("early: one stale signal, then none") << true << quint32(1);
}

// The end of interrupt QEMU sends on a BAR access may reach the server ahead of
// the clearing write; --early-unmask plays that order every time.
void TestCardSession::unmaskAfterTheClear()
{
    QFETCH(bool, earlyUnmask);
    QFETCH(quint32, afterClear);
    SignalledSession signalled(earlyUnmask);
    QVERIFY(signalled.isReady());

    signalled.writeIntcsr(0x40);
    QCOMPARE(signalled.signalsSeen(), 1u);
    signalled.writeIntcsr(0x00);
    signalled.unmask();
    QCOMPARE(signalled.signalsSeen(), afterClear);
    signalled.unmask();
    QCOMPARE(signalled.signalsSeen(), 0u);
    // A write with the line already low leaves nothing stale.
    signalled.writeIntcsr(0x00);
    signalled.unmask();
    QCOMPARE(signalled.signalsSeen(), 0u);
}

void TestCardSession::reset()
{
    StandInCard card;
    Session session(card);
    agree(session);
    exchange(session, request(wire::RegionWrite, 0, Bytes().u64(4).u32(7).u32(2).u16(0x0003)));
    const QByteArray reply = exchange(session, request(wire::DeviceReset, 0, {}));
    QCOMPARE(qFromLittleEndian<quint32>(reply.constData() + 8), wire::typeReply);
    QCOMPARE(card.resets, 1);
    const QByteArray command
        = exchange(session, request(wire::RegionRead, 0, Bytes().u64(4).u32(7).u32(2)));
    QCOMPARE(qFromLittleEndian<quint16>(command.constData() + wire::headerSize + 16), quint16(0));
}

QTEST_APPLESS_MAIN(TestCardSession)
#include "tst_cardsession.moc"
