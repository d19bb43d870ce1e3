#include "captionsizeline.h"

#include <QTest>

Q_DECLARE_METATYPE(CaptionSetting)

class TestCaptionSizeLine : public QObject
{
    Q_OBJECT
private slots:
    void keptLineIsReadBack_data();
    void keptLineIsReadBack();
    void otherTextKeepsNothing_data();
    void otherTextKeepsNothing();
};

namespace {

const CaptionSetting kWenQuanYi {QStringLiteral("WenQuanYi Micro Hei"), 96, 1.0};

} // namespace

void TestCaptionSizeLine::keptLineIsReadBack_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("points");

    QTest::newRow("WenQuanYi at 96 dpi") << "WenQuanYi Micro Hei" << 96 << 1.0 << 7.75;
    QTest::newRow("scale 1.5, 144 dpi") << "Noto Sans CJK SC" << 144 << 1.5 << 6.0;
    QTest::newRow("no Chinese family") << "" << 96 << 1.0 << 9.0;
    QTest::newRow("the smallest size") << "AR PL UMing CN" << 120 << 2.0 << 5.0;
}

void TestCaptionSizeLine::keptLineIsReadBack()
{
    QFETCH(QString, family);
    QFETCH(int, dpi);
    QFETCH(double, ratio);
    QFETCH(double, points);

    const CaptionSetting setting {family, dpi, ratio};
    QCOMPARE(keptCaptionSize(captionSizeLine(setting, points), setting), points);
}

void TestCaptionSizeLine::otherTextKeepsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CaptionSetting>("setting");

    const QString kept = captionSizeLine(kWenQuanYi, 7.75);
    QTest::newRow("kept for another family")
        << kept << CaptionSetting {QStringLiteral("Noto Sans CJK SC"), 96, 1.0};
    QTest::newRow("kept for a family its name begins")
        << kept << CaptionSetting {QStringLiteral("WenQuanYi Micro"), 96, 1.0};
    QTest::newRow("kept for another dpi") << kept << CaptionSetting {kWenQuanYi.family, 120, 1.0};
    QTest::newRow("kept for another pixel ratio")
        << kept << CaptionSetting {kWenQuanYi.family, 96, 2.0};
    QTest::newRow("kept with a Chinese family, none now")
        << kept << CaptionSetting {QString(), 96, 1.0};
    QTest::newRow("between two steps") << "7.80 96 1 WenQuanYi Micro Hei\n" << kWenQuanYi;
    QTest::newRow("above the range") << "9.25 96 1 WenQuanYi Micro Hei\n" << kWenQuanYi;
    QTest::newRow("below the range") << "4.75 96 1 WenQuanYi Micro Hei\n" << kWenQuanYi;
    QTest::newRow("not a number") << "nan 96 1 WenQuanYi Micro Hei\n" << kWenQuanYi;
    QTest::newRow("cut short, no line end") << "7.75 96 1 WenQuanYi Micro Hei" << kWenQuanYi;
    QTest::newRow("a second line") << kept + kept << kWenQuanYi;
    QTest::newRow("written on Windows") << "7.75 96 1 WenQuanYi Micro Hei\r\n" << kWenQuanYi;
    QTest::newRow("a size alone") << "7.75\n" << kWenQuanYi;
    QTest::newRow("empty") << "" << kWenQuanYi;
}

void TestCaptionSizeLine::otherTextKeepsNothing()
{
    QFETCH(QString, text);
    QFETCH(CaptionSetting, setting);
    QCOMPARE(keptCaptionSize(text, setting), std::nullopt);
}

QTEST_APPLESS_MAIN(TestCaptionSizeLine)
#include "tst_captionsizeline.moc"
