#include "captionsizefile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestCaptionSizeFile : public QObject
{
    Q_OBJECT
private slots:
    void keptOnlyInTheUsersOwnCache_data();
    void keptOnlyInTheUsersOwnCache();
};

namespace {

const CaptionSetting kSetting {QStringLiteral("WenQuanYi Micro Hei"), 96, 1.0};

} // namespace

void TestCaptionSizeFile::keptOnlyInTheUsersOwnCache_data()
{
    QTest::addColumn<QString>("cache"); // own, missing, other
    QTest::addColumn<bool>("kept");

    QTest::newRow("the user's own cache: kept") << "own" << true;
    QTest::newRow("no cache folder: nothing kept, nothing made") << "missing" << false;
    QTest::newRow("another user's cache (root in a user's home): nothing kept") << "other"
                                                                                << false;
}

void TestCaptionSizeFile::keptOnlyInTheUsersOwnCache()
{
    QFETCH(QString, cache);
    QFETCH(bool, kept);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QString folder = home.path();
    if (cache == QLatin1String("missing"))
        folder += QStringLiteral("/missing");
    if (cache == QLatin1String("other")) {
        // Root stands in for the user whose cache it is not; another user
        // has the root-owned top folder for it.
        if (::geteuid() == 0)
            QCOMPARE(::chown(qPrintable(folder), 65534, 65534), 0);
        else
            folder = QStringLiteral("/");
    }
    qputenv("XDG_CACHE_HOME", folder.toLocal8Bit());

    keepCaptionSize(kSetting, 7.75);
    QCOMPARE(lastCaptionSize(kSetting), kept ? std::optional(7.75) : std::nullopt);
    QCOMPARE(QFileInfo::exists(folder + QStringLiteral("/tarnwell")), kept);
    if (kept) {
        keepCaptionSize(kSetting, 6.5);
        QCOMPARE(lastCaptionSize(kSetting), std::optional(6.5));
    }
}

QTEST_APPLESS_MAIN(TestCaptionSizeFile)
#include "tst_captionsizefile.moc"
