#include "fontchoice.h"

#include <QTest>

#include <algorithm>

class TestFontChoice : public QObject
{
    Q_OBJECT
private slots:
    void takesTheFirstFamilyWithEveryCharacter_data();
    void takesTheFirstFamilyWithEveryCharacter();
    void takesTheLargestSizeThatFits_data();
    void takesTheLargestSizeThatFits();
    void measuresOnlyWhereTheEstimateAccepts_data();
    void measuresOnlyWhereTheEstimateAccepts();
    void pixelSizeIsQtsRounding_data();
    void pixelSizeIsQtsRounding();
};

namespace {

bool holdsAt(const QList<double> &sizes, double size)
{
    return std::any_of(sizes.cbegin(), sizes.cend(),
        [size](double listed) { return qFuzzyCompare(listed, size); });
}

} // namespace

void TestFontChoice::takesTheFirstFamilyWithEveryCharacter_data()
{
    QTest::addColumn<QStringList>("complete"); // families with every character
    QTest::addColumn<QString>("fontconfig");
    QTest::addColumn<QString>("chosen"); // empty: none
    QTest::addColumn<bool>("asksFontconfig");

    QTest::newRow("every font: WenQuanYi Micro Hei") << kChineseFamilies << "Noto Sans CJK SC"
                                                     << "WenQuanYi Micro Hei" << false;
    QTest::newRow("fonts-noto-cjk only")
        << QStringList {"Noto Sans CJK SC", "Noto Sans CJK JP"} << "Noto Sans CJK JP"
        << "Noto Sans CJK SC" << false;
    QTest::newRow("droid and uming: droid first")
        << QStringList {"AR PL UMing CN", "Droid Sans Fallback"} << "AR PL UMing CN"
        << "Droid Sans Fallback" << false;
    QTest::newRow("fonts-arphic-uming only")
        << QStringList {"AR PL UMing CN", "AR PL UMing TW"} << "AR PL UMing TW"
        << "AR PL UMing CN" << false;
    QTest::newRow("fonts-wqy-zenhei only: fontconfig's pick")
        << QStringList {"WenQuanYi Zen Hei"} << "WenQuanYi Zen Hei"
        << "WenQuanYi Zen Hei" << true;
    QTest::newRow("fontconfig's pick lacks characters: none") << QStringList {} << "DejaVu Sans"
                                                              << "" << true;
    QTest::newRow("no Chinese font, no pick: none") << QStringList {} << ""
                                                    << "" << true;
}

void TestFontChoice::takesTheFirstFamilyWithEveryCharacter()
{
    QFETCH(QStringList, complete);
    QFETCH(QString, fontconfig);
    QFETCH(QString, chosen);
    QFETCH(bool, asksFontconfig);

    bool asked = false;
    const std::optional<QString> got = chooseFamily(
        kChineseFamilies,
        [&] {
            asked = true;
            return fontconfig.isEmpty() ? std::nullopt : std::optional<QString>(fontconfig);
        },
        [&complete](const QString &family) { return complete.contains(family); });
    QCOMPARE(got.value_or(QString()), chosen);
    QCOMPARE(asked, asksFontconfig);
}

void TestFontChoice::takesTheLargestSizeThatFits_data()
{
    QTest::addColumn<QList<double>>("fitting");
    QTest::addColumn<double>("chosen");

    QTest::newRow("9 pt fits") << QList<double> {9.0, 8.0, 7.5} << 9.0;
    QTest::newRow("WenQuanYi at 96 dpi: 7.5") << QList<double> {7.5, 7.25, 7.0} << 7.5;
    QTest::newRow("a quarter step: 8.75") << QList<double> {8.75} << 8.75;
    QTest::newRow("not monotonic: largest fitting wins")
        << QList<double> {6.0, 7.0, 6.5, 8.25} << 8.25;
    QTest::newRow("only the smallest") << QList<double> {5.0} << 5.0;
    QTest::newRow("none fits: the smallest") << QList<double> {} << 5.0;
    QTest::newRow("above the range is never taken") << QList<double> {12.0, 9.5, 6.0} << 6.0;
}

void TestFontChoice::takesTheLargestSizeThatFits()
{
    QFETCH(QList<double>, fitting);
    QFETCH(double, chosen);

    QList<double> asked;
    const double got = chooseFontSize([&](double size) {
        asked << size;
        return holdsAt(fitting, size);
    });
    QCOMPARE(got, chosen);
    for (const double size : asked)
        QVERIFY2(size >= 5.0 && size <= 9.0, qPrintable(QString::number(size)));
}

void TestFontChoice::measuresOnlyWhereTheEstimateAccepts_data()
{
    QTest::addColumn<QList<double>>("fitting");
    QTest::addColumn<QList<double>>("likely"); // where the estimate accepts
    QTest::addColumn<double>("chosen");
    QTest::addColumn<QList<double>>("measured");

    QTest::newRow("estimate right: only the answer measured")
        << QList<double> {7.75, 7.5, 7.25} << QList<double> {7.75, 7.5} << 7.75
        << QList<double> {7.75};
    QTest::newRow("estimate high: measured down to the fit")
        << QList<double> {7.75, 7.5} << QList<double> {8.25, 8.0, 7.75} << 7.75
        << QList<double> {8.25, 8.0, 7.75};
    QTest::newRow("9 pt fits") << QList<double> {9.0, 8.0} << QList<double> {9.0, 8.0} << 9.0
                               << QList<double> {9.0};
    QTest::newRow("estimate skips sizes: those are not measured")
        << QList<double> {7.0, 6.5} << QList<double> {8.5, 7.0, 6.5} << 7.0
        << QList<double> {8.5, 7.0};
    QTest::newRow("none fits: the smallest, measured where the estimate accepts")
        << QList<double> {} << QList<double> {6.0, 5.5} << 5.0 << QList<double> {6.0, 5.5};
    QTest::newRow("estimate accepts none: the smallest, nothing measured")
        << QList<double> {} << QList<double> {} << 5.0 << QList<double> {};
}

void TestFontChoice::measuresOnlyWhereTheEstimateAccepts()
{
    QFETCH(QList<double>, fitting);
    QFETCH(QList<double>, likely);
    QFETCH(double, chosen);
    QFETCH(QList<double>, measured);

    QList<double> asked;
    const double got = chooseFontSize(
        [&](double size) {
            asked << size;
            return holdsAt(fitting, size);
        },
        [&](double size) { return holdsAt(likely, size); });
    QCOMPARE(got, chosen);
    QCOMPARE(asked, measured);
}

void TestFontChoice::pixelSizeIsQtsRounding_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("pixels");

    QTest::newRow("9 pt at 96 dpi: 12") << 9.0 << 96 << 12;
    QTest::newRow("8.75 pt at 96 dpi: 11.67 is 12") << 8.75 << 96 << 12;
    QTest::newRow("7.75 pt at 96 dpi: 10.33 is 10") << 7.75 << 96 << 10;
    QTest::newRow("8.25 pt at 144 dpi: 16.5 is 17") << 8.25 << 144 << 17;
    QTest::newRow("6 pt at 72 dpi: 6") << 6.0 << 72 << 6;
    QTest::newRow("hundredths first: 10.496 is 10.50, so 11") << 7.872 << 96 << 11;
}

void TestFontChoice::pixelSizeIsQtsRounding()
{
    QFETCH(double, points);
    QFETCH(int, dpi);
    QFETCH(int, pixels);
    QCOMPARE(pixelSizeOf(points, dpi), pixels);
}

QTEST_APPLESS_MAIN(TestFontChoice)
#include "tst_fontchoice.moc"
