#include "readhexfield.h"

#include <QTest>

using Result = std::optional<int32_t>;
Q_DECLARE_METATYPE(Result)

class TestReadHexField : public QObject
{
    Q_OBJECT
private slots:
    void readsAtBothWidths_data();
    void readsAtBothWidths();
};

void TestReadHexField::readsAtBothWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Result>("at32");
    QTest::addColumn<Result>("at16");

    const Result overflow;
    QTest::newRow("empty box reads 0") << "" << Result(0) << Result(0);
    QTest::newRow("0A") << "0A" << Result(10) << Result(10);
    QTest::newRow("small letters") << "fe" << Result(254) << Result(254);
    QTest::newRow("FF") << "FF" << Result(255) << Result(255);
    QTest::newRow("digits stop at a full stop") << "1F.5" << Result(31) << Result(31);
    QTest::newRow("no digit before another character") << "G7" << Result(0) << Result(0);
    QTest::newRow("blank inside the digits") << "1 0" << Result(16) << Result(16);
    QTest::newRow("tabs and line feeds anywhere") << "\t1\n0 " << Result(16) << Result(16);
    QTest::newRow("carriage return ends the digits") << "1\r0" << Result(1) << Result(1);
    QTest::newRow("7FFF") << "7FFF" << Result(32767) << Result(32767);
    QTest::newRow("8000 is the lowest word") << "8000" << Result(-32768) << Result(-32768);
    QTest::newRow("FFFF is -1") << "FFFF" << Result(-1) << Result(-1);
    QTest::newRow("10000 does not fit 16 bits") << "10000" << Result(65536) << overflow;
    QTest::newRow("80000000") << "80000000" << Result(INT32_MIN) << overflow;
    QTest::newRow("FFFF8000 fits 16 bits") << "FFFF8000" << Result(-32768) << Result(-32768);
    QTest::newRow("FFFF7FFF does not") << "FFFF7FFF" << Result(-32769) << overflow;
    QTest::newRow("FFFFFFFF") << "FFFFFFFF" << Result(-1) << Result(-1);
    QTest::newRow("leading zeros keep the width") << "0FFFF" << Result(-1) << Result(-1);
    QTest::newRow("many leading zeros") << "000000000001" << Result(1) << Result(1);
    QTest::newRow("above FFFFFFFF cannot be read") << "100000000" << overflow << overflow;
    QTest::newRow("far above FFFFFFFF") << "FFFFFFFFFFFFFFFFF" << overflow << overflow;
    QTest::newRow("ampersand ends the digits") << "FFFF&" << Result(-1) << Result(-1);
    QTest::newRow("percent sign ends the digits") << "12%3" << Result(18) << Result(18);
    QTest::newRow("a prefix is no digit") << "&H10" << Result(0) << Result(0);
    QTest::newRow("full-width digits are no digits")
        << QStringLiteral("１２") << Result(0) << Result(0);
}

void TestReadHexField::readsAtBothWidths()
{
    QFETCH(QString, text);
    QFETCH(Result, at32);
    QFETCH(Result, at16);
    QCOMPARE(ReadHexField(text, FieldWidth::Bits32), at32);
    QCOMPARE(ReadHexField(text, FieldWidth::Bits16), at16);
}

QTEST_APPLESS_MAIN(TestReadHexField)
#include "tst_readhexfield.moc"
