#include "fontchoice.h"

#include <QTest>

class TestFontChoice : public QObject
{
    Q_OBJECT
private slots:
    void takesTheFirstFamilyWithEveryCharacter_data();
    void takesTheFirstFamilyWithEveryCharacter();
    void takesTheLargestSizeThatFits_data();
    void takesTheLargestSizeThatFits();
};

void TestFontChoice::takesTheFirstFamilyWithEveryCharacter_data()
{
    QTest::addColumn<QStringList>("complete"); // families with every character
    QTest::addColumn<QString>("fontconfig");
    QTest::addColumn<QString>("chosen"); // empty: none

    QTest::newRow("every font: WenQuanYi Micro Hei") << kChineseFamilies << "Noto Sans CJK SC"
                                                     << "WenQuanYi Micro Hei";
    QTest::newRow("fonts-noto-cjk only")
        << QStringList {"Noto Sans CJK SC", "Noto Sans CJK JP"} << "Noto Sans CJK JP"
        << "Noto Sans CJK SC";
    QTest::newRow("droid and uming: droid first")
        << QStringList {"AR PL UMing CN", "Droid Sans Fallback"} << "AR PL UMing CN"
        << "Droid Sans Fallback";
    QTest::newRow("fonts-arphic-uming only")
        << QStringList {"AR PL UMing CN", "AR PL UMing TW"} << "AR PL UMing TW"
        << "AR PL UMing CN";
    QTest::newRow("fonts-wqy-zenhei only: fontconfig's pick")
        << QStringList {"WenQuanYi Zen Hei"} << "WenQuanYi Zen Hei"
        << "WenQuanYi Zen Hei";
    QTest::newRow("fontconfig's pick lacks characters: none") << QStringList {} << "DejaVu Sans"
                                                              << "";
    QTest::newRow("no Chinese font, no pick: none") << QStringList {} << ""
                                                    << "";
}

void TestFontChoice::takesTheFirstFamilyWithEveryCharacter()
{
    QFETCH(QStringList, complete);
    QFETCH(QString, fontconfig);
    QFETCH(QString, chosen);

    const std::optional<QString> pick
        = fontconfig.isEmpty() ? std::nullopt : std::optional<QString>(fontconfig);
    const std::optional<QString> got = chooseFamily(kChineseFamilies, pick,
        [&complete](const QString &family) { return complete.contains(family); });
    QCOMPARE(got.value_or(QString()), chosen);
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
        for (const double fit : fitting) {
            if (qFuzzyCompare(fit, size))
                return true;
        }
        return false;
    });
    QCOMPARE(got, chosen);
    for (const double size : asked)
        QVERIFY2(size >= 5.0 && size <= 9.0, qPrintable(QString::number(size)));
}

QTEST_APPLESS_MAIN(TestFontChoice)
#include "tst_fontchoice.moc"
