// The card's configuration header as the guest's kernel sizes and enables it: each row writes a
// value (or nothing) at an offset and reads back what the bus would show.
#include "configspace.h"

#include <QTest>
#include <QtEndian>

using namespace cardserver;

namespace {

ConfigSpace makeSpace()
{
    Bars bars;
    bars[0] = {128, false, false};
    bars[1] = {128, true, false};
    bars[2] = {16, true, false};
    bars[3] = {1024 * 1024, false, true};
    return ConfigSpace({0x10B5, 0x9050, 2, 0x068000, 0x10B5, 0x2905, 1}, bars);
}

} // namespace

class TestCardConfigSpace : public QObject
{
    Q_OBJECT
private slots:
    void readsBack_data();
    void readsBack();
    void resetForgetsWrites();
};

void TestCardConfigSpace::readsBack_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("written");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("vendor and device") << 0x00 << 4 << false << 0u << 0x905010B5u;
    QTest::newRow("vendor and device stay") << 0x00 << 4 << true << 0xFFFFFFFFu << 0x905010B5u;
    QTest::newRow("revision and class") << 0x08 << 4 << false << 0u << 0x06800002u;
    QTest::newRow("class stays") << 0x08 << 4 << true << 0u << 0x06800002u;
    QTest::newRow("command after power-on") << 0x04 << 2 << false << 0u << 0u;
    QTest::newRow("command: INTx disable stays 0") << 0x04 << 2 << true << 0xFFFFu << 0x0147u;
    QTest::newRow("command: decoding on") << 0x04 << 2 << true << 0x0003u << 0x0003u;
    QTest::newRow("status stays") << 0x06 << 2 << true << 0xFFFFu << 0u;
    QTest::newRow("cache line and latency timer") << 0x0C << 2 << true << 0x4010u << 0x4010u;
    QTest::newRow("header type 0, single function") << 0x0E << 1 << true << 0x80u << 0u;
    QTest::newRow("BAR 0 says 32-bit memory") << 0x10 << 4 << false << 0u << 0u;
    QTest::newRow("BAR 0 sized: 128 bytes") << 0x10 << 4 << true << 0xFFFFFFFFu << 0xFFFFFF80u;
    QTest::newRow("BAR 0 based") << 0x10 << 4 << true << 0xFEB00000u << 0xFEB00000u;
    QTest::newRow("BAR 0 below its size ignored")
        << 0x10 << 4 << true << 0xFEB0007Fu << 0xFEB00000u;
    QTest::newRow("BAR 1 says I/O") << 0x14 << 4 << false << 0u << 1u;
    QTest::newRow("BAR 1 sized: 128 bytes of I/O")
        << 0x14 << 4 << true << 0xFFFFFFFFu << 0xFFFFFF81u;
    QTest::newRow("BAR 2 sized: 16 bytes of I/O")
        << 0x18 << 4 << true << 0xFFFFFFFFu << 0xFFFFFFF1u;
    QTest::newRow("BAR 3 sized: 1 MiB prefetchable")
        << 0x1C << 4 << true << 0xFFFFFFFFu << 0xFFF00008u;
    QTest::newRow("BAR 3 high byte alone") << 0x1F << 1 << true << 0xC0u << 0xC0u;
    QTest::newRow("BAR 4 absent, sizes to 0") << 0x20 << 4 << true << 0xFFFFFFFFu << 0u;
    QTest::newRow("BAR 5 absent, sizes to 0") << 0x24 << 4 << true << 0xFFFFFFFFu << 0u;
    QTest::newRow("no CardBus CIS") << 0x28 << 4 << true << 0xFFFFFFFFu << 0u;
    QTest::newRow("subsystem") << 0x2C << 4 << false << 0u << 0x290510B5u;
    QTest::newRow("subsystem stays") << 0x2C << 4 << true << 0u << 0x290510B5u;
    QTest::newRow("no expansion ROM") << 0x30 << 4 << true << 0xFFFFFFFFu << 0u;
    QTest::newRow("no capabilities") << 0x34 << 1 << true << 0x40u << 0u;
    QTest::newRow("interrupt line and pin A") << 0x3C << 2 << true << 0x000Bu << 0x010Bu;
    QTest::newRow("interrupt pin stays") << 0x3D << 1 << true << 0x04u << 0x01u;
    QTest::newRow("past the header, nothing") << 0x40 << 4 << true << 0xFFFFFFFFu << 0u;
    QTest::newRow("the last word, nothing") << 0xFC << 4 << true << 0xFFFFFFFFu << 0u;
}

void TestCardConfigSpace::readsBack()
{
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(bool, written);
    QFETCH(quint32, value);
    QFETCH(quint32, expected);

    ConfigSpace space = makeSpace();
    std::array<std::byte, 4> bytes {};
    if (written) {
        qToLittleEndian(value, bytes.data());
        space.write(size_t(offset), std::span(bytes).first(size_t(width)));
    }
    bytes = {};
    space.read(size_t(offset), std::span(bytes).first(size_t(width)));
    QCOMPARE(qFromLittleEndian<quint32>(bytes.data()), expected);
}

void TestCardConfigSpace::resetForgetsWrites()
{
    ConfigSpace space = makeSpace();
    const std::array<std::byte, 4> ones {
        std::byte(0xFF), std::byte(0xFF), std::byte(0xFF), std::byte(0xFF)};
    space.write(0x04, ones);
    space.write(0x10, ones);
    space.write(0x3C, ones);
    space.reset();
    std::array<std::byte, 0x40> header {};
    space.read(0, header);
    QCOMPARE(qFromLittleEndian<quint16>(header.data() + 0x04), quint16(0));
    QCOMPARE(qFromLittleEndian<quint32>(header.data() + 0x10), 0u);
    QCOMPARE(qFromLittleEndian<quint16>(header.data() + 0x3C), quint16(0x0100));
    QCOMPARE(qFromLittleEndian<quint32>(header.data() + 0x14), 1u);
}

QTEST_APPLESS_MAIN(TestCardConfigSpace)
#include "tst_cardconfigspace.moc"
