// Whether the kernel is locked down, from its lockdown file, so that a
// refused BAR is told as lockdown only when it is.
#include "lockdown.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestLockdown : public QObject
{
    Q_OBJECT

private slots:
    void lockdownIsReadFromTheFile_data();
    void lockdownIsReadFromTheFile();
};

void TestLockdown::lockdownIsReadFromTheFile_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("lockedDown");

    QTest::newRow("none") << true << QByteArray("[none] integrity confidentiality\n") << false;
    QTest::newRow("integrity") << true << QByteArray("none [integrity] confidentiality\n") << true;
    QTest::newRow("confidentiality")
        << true << QByteArray("none integrity [confidentiality]\n") << true;
    QTest::newRow("empty file") << true << QByteArray() << false;
    QTest::newRow("no file (securityfs not mounted)") << false << QByteArray() << false;
}

void TestLockdown::lockdownIsReadFromTheFile()
{
    QFETCH(bool, withFile);
    QFETCH(QByteArray, text);
    QFETCH(bool, lockedDown);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("lockdown"));
    if (withFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(text), text.size());
    }
    QCOMPARE(kernelLockedDown(path.toStdString()), lockedDown);
}

QTEST_APPLESS_MAIN(TestLockdown)
#include "tst_lockdown.moc"
