// Where the program finds the card library: the folders as a function of
// LD_LIBRARY_PATH, the secure flag and the program's file, and the probe
// beside the program run with a libvorda.so planted in its current folder and
// in a folder below it.
#include "cardlibrarysearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Folders = std::vector<std::filesystem::path>;

const char *const kProgram = "/opt/tarnwell/bin/tarnwell";
const char *const kProgramToLibrary = "../lib/tarnwell";
const char *const kOwnFolder = "/opt/tarnwell/lib/tarnwell";

QString sharedFolder(const char *library)
{
    return QFileInfo(QString::fromLocal8Bit(library)).absolutePath();
}

} // namespace

Q_DECLARE_METATYPE(Folders)

class TestLibrarySearch : public QObject
{
    Q_OBJECT
private slots:
    void foldersInOrder_data();
    void foldersInOrder();
    void firstFolderHoldingTheFileWins();
    void programLoadsOnlyWhatItMeans_data();
    void programLoadsOnlyWhatItMeans();
};

void TestLibrarySearch::foldersInOrder_data()
{
    QTest::addColumn<bool>("unset");
    QTest::addColumn<QByteArray>("ldLibraryPath");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("programToLibrary");
    QTest::addColumn<Folders>("folders");

    const QString program = kProgram;
    const QString relative = kProgramToLibrary;
    QTest::newRow("unset") << true << QByteArray() << false << program << relative
                           << Folders {kOwnFolder};
    QTest::newRow("empty") << false << QByteArray("") << false << program << relative
                           << Folders {kOwnFolder};
    QTest::newRow("empty entry first")
        << false << QByteArray(":/x") << false << program << relative << Folders {"/x", kOwnFolder};
    QTest::newRow("empty entry last")
        << false << QByteArray("/x:") << false << program << relative << Folders {"/x", kOwnFolder};
    QTest::newRow("empty entries only")
        << false << QByteArray("::") << false << program << relative << Folders {kOwnFolder};
    QTest::newRow("current folder")
        << false << QByteArray(".") << false << program << relative << Folders {kOwnFolder};
    QTest::newRow("relative folder")
        << false << QByteArray("lib") << false << program << relative << Folders {kOwnFolder};
    QTest::newRow("relative and loader tokens among absolute ones")
        << false << QByteArray("/a:lib:./b:$ORIGIN/c:/d/e/") << false << program << relative
        << Folders {"/a", "/d/e/", kOwnFolder};
    QTest::newRow("semicolons separate as colons do")
        << false << QByteArray("/a;.;/b") << false << program << relative
        << Folders {"/a", "/b", kOwnFolder};
    QTest::newRow("absolute folder, kept as written")
        << false << QByteArray("/usr/../opt//sim") << false << program << relative
        << Folders {"/usr/../opt//sim", kOwnFolder};
    QTest::newRow("raised privileges ignore the variable")
        << false << QByteArray("/x:/y") << true << program << relative << Folders {kOwnFolder};
    QTest::newRow("multiarch library folder")
        << true << QByteArray() << false << QString("/usr/bin/tarnwell")
        << QString("../lib/x86_64-linux-gnu/tarnwell")
        << Folders {"/usr/lib/x86_64-linux-gnu/tarnwell"};
    QTest::newRow("program's location unknown")
        << false << QByteArray("/x") << false << QString() << relative << Folders {"/x"};
}

void TestLibrarySearch::foldersInOrder()
{
    QFETCH(bool, unset);
    QFETCH(QByteArray, ldLibraryPath);
    QFETCH(bool, secure);
    QFETCH(QString, program);
    QFETCH(QString, programToLibrary);
    QFETCH(Folders, folders);

    const Folders found = cardLibraryFolders(unset ? nullptr : ldLibraryPath.constData(), secure,
        program.toStdString(), programToLibrary.toStdString());
    QVERIFY2(found == folders, folderList(found).c_str());
}

void TestLibrarySearch::firstFolderHoldingTheFileWins()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir folder(root.path());
    QVERIFY(folder.mkpath("none") && folder.mkpath("folder/libvorda.so") && folder.mkpath("first")
        && folder.mkpath("second"));
    for (const QString &name : {QStringLiteral("first"), QStringLiteral("second")}) {
        QFile file(folder.filePath(name + "/libvorda.so"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const auto in = [&](const char *name) { return folder.filePath(name).toStdString(); };

    const std::optional<std::filesystem::path> found = findCardLibrary(
        {in("missing"), in("none"), in("folder"), in("first"), in("second")}, "libvorda.so");
    QVERIFY(found);
    QCOMPARE(QString::fromStdString(found->native()), folder.filePath("first/libvorda.so"));
    QVERIFY(!findCardLibrary({in("none"), in("folder")}, "libvorda.so"));
}

void TestLibrarySearch::programLoadsOnlyWhatItMeans_data()
{
    QTest::addColumn<bool>("unset");
    QTest::addColumn<QString>("ldLibraryPath"); // @SIM@ stands for the simulated library's folder
    QTest::addColumn<bool>("simulated"); // else the real library from the program's folder

    QTest::newRow("unset") << true << QString() << false;
    QTest::newRow("empty") << false << QString("") << false;
    QTest::newRow(":/x") << false << QString(":@SIM@") << true;
    QTest::newRow("/x:") << false << QString("@SIM@:") << true;
    QTest::newRow(".") << false << QString(".") << false;
    QTest::newRow("relative folder") << false << QString("planted") << false;
    QTest::newRow("relative folder, then /x") << false << QString("planted:@SIM@") << true;
    QTest::newRow("absolute folder of the simulated library") << false << QString("@SIM@") << true;
    QTest::newRow("absolute folder without the library, then /x")
        << false << QString("/nonexistent-tarnwell;@SIM@") << true;
}

// The planted file's constructor would leave its mark even if the probe then
// failed for its missing functions; the probe itself names what it loaded.
void TestLibrarySearch::programLoadsOnlyWhatItMeans()
{
    QFETCH(bool, unset);
    QFETCH(QString, ldLibraryPath);
    QFETCH(bool, simulated);

    QTemporaryDir here;
    QVERIFY(here.isValid());
    QVERIFY(QDir(here.path()).mkdir("planted"));
    QVERIFY(QFile::copy(PLANTED_LIBRARY, here.filePath("libvorda.so")));
    QVERIFY(QFile::copy(PLANTED_LIBRARY, here.filePath("planted/libvorda.so")));
    const QString mark = here.filePath("mark");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_LIBRARY_PATH");
    environment.remove("VORDA_SIM_CARDS");
    if (!unset)
        environment.insert(
            "LD_LIBRARY_PATH", QString(ldLibraryPath).replace("@SIM@", sharedFolder(SIM_LIBRARY)));
    environment.insert("PLANTED_MARK", mark);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setWorkingDirectory(here.path());
    probe.start(PROBE, {});
    QVERIFY(probe.waitForFinished());
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());

    QVERIFY2(!QFile::exists(mark), qPrintable("a planted library was loaded; stderr: " + errors));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QVERIFY2(probe.exitCode() == 0, qPrintable(errors));
    const QStringList lines
        = errors.split('\n', Qt::SkipEmptyParts).filter("tarnwell: card library ");
    QVERIFY2(lines.size() == 1, qPrintable(errors));
    const QString loaded = lines.first().mid(QStringLiteral("tarnwell: card library ").size());
    QVERIFY2(QFileInfo(loaded).isAbsolute(), qPrintable(loaded));
    const QString expected = simulated ? SIM_LIBRARY : REAL_LIBRARY;
    QCOMPARE(QFileInfo(loaded).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    if (simulated)
        QCOMPARE(output.trimmed(), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestLibrarySearch)
#include "tst_librarysearch.moc"
