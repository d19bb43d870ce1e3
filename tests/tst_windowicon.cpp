#include "windowicon.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

class TestWindowIcon : public QObject
{
    Q_OBJECT
private slots:
    void picturesBeforeTheTheme_data();
    void picturesBeforeTheTheme();
};

namespace {

using Sizes = QList<int>;

// The sizes the build draws the icon at.
const Sizes kSizes {TARNWELL_ICON_SIZES};

void writePicture(const QString &themeFolder, int size)
{
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(themeFolder).arg(size);
    QVERIFY(QDir().mkpath(folder));
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(folder + QStringLiteral("/tarnwell.png"), "PNG"));
}

// A hicolor theme in the theme search path whose tarnwell icon is 24 pixels,
// a size the program's own pictures never have.
void writeThemeIcon(const QString &iconsFolder)
{
    const QString theme = iconsFolder + QStringLiteral("/hicolor");
    writePicture(theme, 24);
    QFile index(theme + QStringLiteral("/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=hicolor\nDirectories=24x24/apps\n\n"
                "[24x24/apps]\nSize=24\nType=Fixed\n");
}

} // namespace

void TestWindowIcon::picturesBeforeTheTheme_data()
{
    QTest::addColumn<Sizes>("pictures");
    QTest::addColumn<bool>("notPicture"); // the smallest size's file holds text
    QTest::addColumn<bool>("themeHasIcon");
    QTest::addColumn<Sizes>("expected");

    QTest::newRow("every size there: the pictures, the theme not asked")
        << kSizes << false << true << kSizes;
    QTest::newRow("one size there: that one alone")
        << Sizes {kSizes.last()} << false << true << Sizes {kSizes.last()};
    QTest::newRow("none there: the theme's icon") << Sizes {} << false << true << Sizes {24};
    QTest::newRow("none there, none in the theme: no icon")
        << Sizes {} << false << false << Sizes {};
    QTest::newRow("a file that is no picture: the others")
        << kSizes.mid(1) << true << true << kSizes.mid(1);
    QTest::newRow("only a file that is no picture: the theme's icon")
        << Sizes {} << true << true << Sizes {24};
}

void TestWindowIcon::picturesBeforeTheTheme()
{
    QFETCH(Sizes, pictures);
    QFETCH(bool, notPicture);
    QFETCH(bool, themeHasIcon);
    QFETCH(Sizes, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString own = root.filePath(QStringLiteral("share/icons/hicolor"));
    for (const int size : pictures)
        writePicture(own, size);
    if (notPicture) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(own).arg(kSizes.first());
        QVERIFY(QDir().mkpath(folder));
        QFile text(folder + QStringLiteral("/tarnwell.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture\n");
    }
    const QString themes = root.filePath(QStringLiteral("themes"));
    QVERIFY(QDir().mkpath(themes));
    if (themeHasIcon)
        writeThemeIcon(themes);
    QIcon::setThemeSearchPaths({themes});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    const QIcon icon = windowIcon(own);
    Sizes sizes;
    for (const QSize &size : icon.availableSizes()) {
        QCOMPARE(size.height(), size.width());
        sizes << size.width();
    }
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, expected);
    QCOMPARE(icon.isNull(), expected.isEmpty());
}

QTEST_MAIN(TestWindowIcon)
#include "tst_windowicon.moc"
