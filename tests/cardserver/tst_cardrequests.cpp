// The server's reading of what the client sends: the header that starts a request and each
// request's body, accepted or refused as its fields and its length agree.
#include "message.h"
#include "requests.h"
#include "testbytes.h"
#include "wire.h"

#include <QTest>
#include <QtEndian>

using namespace cardserver;
using namespace Qt::StringLiterals;

namespace {

QByteArray headerBytes(quint32 size, quint32 flags)
{
    return Bytes().u16(7).u16(wire::RegionRead).u32(size).u32(flags).u32(0);
}

} // namespace

class TestCardRequests : public QObject
{
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void body_data();
    void body();
};

void TestCardRequests::header_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    const quint32 largest = wire::headerSize + 16 + wire::maxTransfer;
    QTest::newRow("request of a header alone") << headerBytes(16, 0) << true;
    QTest::newRow("request flagged no-reply") << headerBytes(32, wire::noReply) << true;
    QTest::newRow("the largest region write") << headerBytes(largest, 0) << true;
    QTest::newRow("one byte past the largest") << headerBytes(largest + 1, 0) << false;
    QTest::newRow("size shorter than its header") << headerBytes(15, 0) << false;
    QTest::newRow("a reply, which the client never sends")
        << headerBytes(16, wire::typeReply) << false;
    QTest::newRow("an unknown message type") << headerBytes(16, 2) << false;
    QTest::newRow("fewer than 16 bytes") << headerBytes(16, 0).left(12) << false;
}

void TestCardRequests::header()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    const auto decoded = decodeRequestHeader(bytesOf(bytes));
    QCOMPARE(decoded.has_value(), accepted);
    if (accepted) {
        QCOMPARE(decoded->id, quint16(7));
        QCOMPARE(decoded->command, quint16(wire::RegionRead));
        QCOMPARE(decoded->size, qFromLittleEndian<quint32>(bytes.constData() + 4));
    }
}

void TestCardRequests::body_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");

    const QByteArray caps = R"({"capabilities":{}})";
    QTest::newRow("version with capabilities")
        << int(wire::Version) << QByteArray(Bytes().u16(0).u16(0).text(caps + '\0')) << true;
    QTest::newRow("version without capabilities")
        << int(wire::Version) << QByteArray(Bytes().u16(0).u16(0)) << true;
    QTest::newRow("version, capabilities unterminated")
        << int(wire::Version) << QByteArray(Bytes().u16(0).u16(0).text(caps)) << false;
    QTest::newRow("version, NUL inside the capabilities")
        << int(wire::Version) << QByteArray(Bytes().u16(0).u16(0).text("{}\0{}\0"_ba)) << false;
    QTest::newRow("version cut in its minor")
        << int(wire::Version) << QByteArray(Bytes().u16(0).text("x")) << false;

    QTest::newRow("device info") << int(wire::DeviceGetInfo)
                                 << QByteArray(Bytes().u32(16).u32(0).u32(0).u32(0)) << true;
    QTest::newRow("device info, argsz too small")
        << int(wire::DeviceGetInfo) << QByteArray(Bytes().u32(12).u32(0).u32(0).u32(0)) << false;
    QTest::newRow("region info") << int(wire::DeviceGetRegionInfo)
                                 << QByteArray(Bytes().u32(32).u32(0).u32(3).u32(0).u64(0).u64(0))
                                 << true;
    QTest::newRow("region info, body cut")
        << int(wire::DeviceGetRegionInfo) << QByteArray(Bytes().u32(32).u32(0).u32(3)) << false;
    QTest::newRow("irq info") << int(wire::DeviceGetIrqInfo)
                              << QByteArray(Bytes().u32(16).u32(0).u32(0).u32(0)) << true;

    const quint32 eventfdTrigger = wire::irqDataEventfd | wire::irqActionTrigger;
    QTest::newRow("set irqs, eventfd trigger")
        << int(wire::DeviceSetIrqs)
        << QByteArray(Bytes().u32(20).u32(eventfdTrigger).u32(0).u32(0).u32(1)) << true;
    QTest::newRow("set irqs, boolean unmask with its byte")
        << int(wire::DeviceSetIrqs)
        << QByteArray(Bytes()
                          .u32(21)
                          .u32(wire::irqDataBool | wire::irqActionUnmask)
                          .u32(0)
                          .u32(0)
                          .u32(1)
                          .text("\1"))
        << true;
    QTest::newRow("set irqs, boolean without its byte")
        << int(wire::DeviceSetIrqs)
        << QByteArray(
               Bytes().u32(21).u32(wire::irqDataBool | wire::irqActionUnmask).u32(0).u32(0).u32(1))
        << false;
    QTest::newRow("set irqs, two kinds of data")
        << int(wire::DeviceSetIrqs)
        << QByteArray(Bytes()
                          .u32(20)
                          .u32(wire::irqDataNone | wire::irqDataEventfd | wire::irqActionTrigger)
                          .u32(0)
                          .u32(0)
                          .u32(1))
        << false;
    QTest::newRow("set irqs, no action")
        << int(wire::DeviceSetIrqs)
        << QByteArray(Bytes().u32(20).u32(wire::irqDataNone).u32(0).u32(0).u32(1)) << false;
    QTest::newRow("set irqs, an unknown flag")
        << int(wire::DeviceSetIrqs)
        << QByteArray(Bytes()
                          .u32(20)
                          .u32(wire::irqDataNone | wire::irqActionMask | 0x40)
                          .u32(0)
                          .u32(0)
                          .u32(1))
        << false;

    QTest::newRow("read of 4") << int(wire::RegionRead)
                               << QByteArray(Bytes().u64(0x4C).u32(0).u32(4)) << true;
    QTest::newRow("read of 0") << int(wire::RegionRead)
                               << QByteArray(Bytes().u64(0x4C).u32(0).u32(0)) << false;
    QTest::newRow("read carrying data")
        << int(wire::RegionRead) << QByteArray(Bytes().u64(0x4C).u32(0).u32(4).u32(0)) << false;
    QTest::newRow("read past the largest transfer")
        << int(wire::RegionRead) << QByteArray(Bytes().u64(0).u32(3).u32(wire::maxTransfer + 1))
        << false;
    QTest::newRow("write of 2 with its 2 bytes")
        << int(wire::RegionWrite) << QByteArray(Bytes().u64(0x50).u32(0).u32(2).u16(0x1234))
        << true;
    QTest::newRow("write of 4 with 2 bytes")
        << int(wire::RegionWrite) << QByteArray(Bytes().u64(0x50).u32(0).u32(4).u16(0x1234))
        << false;
    QTest::newRow("write of 2 with 4 bytes")
        << int(wire::RegionWrite) << QByteArray(Bytes().u64(0x50).u32(0).u32(2).u32(0x1234))
        << false;

    QTest::newRow("dma map") << int(wire::DmaMap)
                             << QByteArray(Bytes().u32(32).u32(3).u64(0).u64(0x100000).u64(0x1000))
                             << true;
    QTest::newRow("dma map cut") << int(wire::DmaMap)
                                 << QByteArray(Bytes().u32(32).u32(3).u64(0).u64(0x100000))
                                 << false;
    QTest::newRow("dma unmap") << int(wire::DmaUnmap)
                               << QByteArray(Bytes().u32(24).u32(0).u64(0x100000).u64(0x1000))
                               << true;
    QTest::newRow("dma unmap cut")
        << int(wire::DmaUnmap) << QByteArray(Bytes().u32(24).u32(0).u64(0x100000)) << false;
}

void TestCardRequests::body()
{
    QFETCH(int, command);
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    const auto bytes = bytesOf(body);
    bool parsed = false;
    switch (command) {
    case wire::Version:
        parsed = parseVersion(bytes).has_value();
        if (parsed && body.size() > 4)
            QCOMPARE(QByteArray(parseVersion(bytes)->capabilities.data(),
                         qsizetype(parseVersion(bytes)->capabilities.size())),
                body.mid(4).chopped(1));
        break;
    case wire::DeviceGetInfo:
        parsed = parseDeviceInfo(bytes).has_value();
        break;
    case wire::DeviceGetRegionInfo:
        parsed = parseRegionInfo(bytes).has_value();
        if (parsed)
            QCOMPARE(parseRegionInfo(bytes)->index, 3u);
        break;
    case wire::DeviceGetIrqInfo:
        parsed = parseIrqInfo(bytes).has_value();
        break;
    case wire::DeviceSetIrqs:
        parsed = parseIrqSet(bytes).has_value();
        break;
    case wire::RegionRead:
        parsed = parseRegionRead(bytes).has_value();
        break;
    case wire::RegionWrite:
        parsed = parseRegionWrite(bytes).has_value();
        if (parsed)
            QCOMPARE(parseRegionWrite(bytes)->data.size(), size_t(2));
        break;
    case wire::DmaMap:
        parsed = isDmaMap(bytes);
        break;
    case wire::DmaUnmap:
        parsed = isDmaUnmap(bytes);
        break;
    }
    QCOMPARE(parsed, accepted);
}

QTEST_APPLESS_MAIN(TestCardRequests)
#include "tst_cardrequests.moc"
