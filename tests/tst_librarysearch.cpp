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

#include <sys/stat.h>
#include <unistd.h>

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
    void rootTakesOnlyRootsFolders_data();
    void rootTakesOnlyRootsFolders();
    void rootNamesTheFileItLoaded();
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

namespace {

constexpr uid_t kNobody = 65534;

bool makeFolder(const QString &path, mode_t mode, uid_t owner = 0)
{
    return QDir().mkpath(path) && ::chmod(path.toLocal8Bit().constData(), mode) == 0
        && ::lchown(path.toLocal8Bit().constData(), owner, 0) == 0;
}

bool plant(const QString &file, mode_t mode = 0644, uid_t owner = 0)
{
    QFile::remove(file);
    return QFile::copy(PLANTED_LIBRARY, file) && ::chmod(file.toLocal8Bit().constData(), mode) == 0
        && ::lchown(file.toLocal8Bit().constData(), owner, 0) == 0;
}

// A base below /run, root's alone as every folder above it, so that what a row
// makes inside it is the only thing that can be hostile.
QString rootOnlyBase(QTemporaryDir &base)
{
    return base.isValid() && ::chmod(base.path().toLocal8Bit().constData(), 0755) == 0 ? base.path()
                                                                                       : QString();
}

} // namespace

void TestLibrarySearch::rootTakesOnlyRootsFolders_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("reason"); // @BASE@ stands for the row's folder; empty: taken

    QTest::newRow("root's own folder") << "trusted" << QString();
    QTest::newRow("folder owned by nobody") << "nobodys"
                                            << "@BASE@/hostile is owned by uid 65534";
    QTest::newRow("folder writable by its group")
        << "group-writable"
        << "@BASE@/hostile is writable by its group (gid 0)";
    QTest::newRow("folder writable by every user") << "world-writable"
                                                   << "@BASE@/hostile is writable by every user";
    QTest::newRow("root's folder in a sticky folder every user writes") << "in-sticky" << QString();
    QTest::newRow("link in a sticky folder every user writes")
        << "link-in-sticky"
        << "@BASE@/hostile is writable by every user";
    QTest::newRow("folder above writable by its group")
        << "parent-group-writable"
        << "@BASE@/hostile is writable by its group (gid 0)";
    QTest::newRow("library writable by its group")
        << "file-group-writable"
        << "@BASE@/hostile/libvorda.so is writable by its group (gid 0)";
    QTest::newRow("library owned by nobody") << "file-nobodys"
                                             << "@BASE@/hostile/libvorda.so is owned by uid 65534";
    QTest::newRow("link swapped to nobody's folder") << "link-to-nobodys"
                                                     << "@BASE@/elsewhere is owned by uid 65534";
    QTest::newRow("link in nobody's folder to root's library")
        << "link-in-nobodys"
        << "@BASE@/hostile is owned by uid 65534";
    QTest::newRow("folder a link to nobody's folder") << "folder-link"
                                                      << "@BASE@/elsewhere is owned by uid 65534";
}

// Each row's folder comes first in the search; the trusted one after it holds
// the library that root takes instead.
void TestLibrarySearch::rootTakesOnlyRootsFolders()
{
    QFETCH(QString, layout);
    QFETCH(QString, reason);
    QVERIFY2(geteuid() == 0, "the folders' owners are set by chown: run as root");

    QTemporaryDir temporary(QStringLiteral("/run/tarnwell-loader-XXXXXX"));
    const QString base = rootOnlyBase(temporary);
    QVERIFY(!base.isEmpty());
    const QString hostile = base + "/hostile";
    const QString fallback = base + "/fallback";
    QVERIFY(makeFolder(fallback, 0755) && plant(fallback + "/libvorda.so"));
    if (layout == "trusted")
        QVERIFY(makeFolder(hostile, 0755) && plant(hostile + "/libvorda.so"));
    else if (layout == "nobodys")
        QVERIFY(makeFolder(hostile, 0755, kNobody) && plant(hostile + "/libvorda.so"));
    else if (layout == "group-writable")
        QVERIFY(makeFolder(hostile, 0775) && plant(hostile + "/libvorda.so"));
    else if (layout == "world-writable")
        QVERIFY(makeFolder(hostile, 01777) && plant(hostile + "/libvorda.so"));
    else if (layout == "in-sticky") {
        QVERIFY(makeFolder(hostile + "/lib", 0755) && plant(hostile + "/lib/libvorda.so"));
        QVERIFY(::chmod(hostile.toLocal8Bit().constData(), 01777) == 0);
    } else if (layout == "link-in-sticky") {
        QVERIFY(makeFolder(hostile, 01777));
        QVERIFY(QFile::link(fallback, hostile + "/lib"));
    } else if (layout == "parent-group-writable") {
        QVERIFY(makeFolder(hostile + "/lib", 0755) && plant(hostile + "/lib/libvorda.so"));
        QVERIFY(::chmod(hostile.toLocal8Bit().constData(), 0775) == 0);
    } else if (layout == "file-group-writable")
        QVERIFY(makeFolder(hostile, 0755) && plant(hostile + "/libvorda.so", 0664));
    else if (layout == "file-nobodys")
        QVERIFY(makeFolder(hostile, 0755) && plant(hostile + "/libvorda.so", 0644, kNobody));
    else if (layout == "link-to-nobodys") {
        QVERIFY(makeFolder(base + "/elsewhere", 0755, kNobody)
            && plant(base + "/elsewhere/libvorda.so"));
        QVERIFY(makeFolder(hostile, 0755));
        QVERIFY(QFile::link(base + "/elsewhere/libvorda.so", hostile + "/libvorda.so"));
    } else if (layout == "link-in-nobodys") {
        QVERIFY(makeFolder(hostile, 0755, kNobody));
        QVERIFY(QFile::link(fallback + "/libvorda.so", hostile + "/libvorda.so"));
    } else if (layout == "folder-link") {
        QVERIFY(makeFolder(base + "/elsewhere", 0755, kNobody)
            && plant(base + "/elsewhere/libvorda.so"));
        QVERIFY(QFile::link(base + "/elsewhere", hostile));
    }
    const QString first
        = QStringList {"parent-group-writable", "in-sticky", "link-in-sticky"}.contains(layout)
        ? hostile + "/lib"
        : hostile;

    std::vector<std::string> refused;
    const std::optional<std::filesystem::path> found
        = findCardLibrary({first.toStdString(), fallback.toStdString()}, "libvorda.so", &refused);
    QVERIFY(found);
    if (reason.isEmpty()) {
        QVERIFY(refused.empty());
        QCOMPARE(QString::fromStdString(found->native()), first + "/libvorda.so");
        return;
    }
    QCOMPARE(QString::fromStdString(found->native()), fallback + "/libvorda.so");
    QCOMPARE(refused.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(refused.front()),
        first + "/libvorda.so: " + QString(reason).replace("@BASE@", base));
}

// The line names the file loaded, not a link the search went through; and a
// planted library in a folder of LD_LIBRARY_PATH that is not root's is never
// run by root.
void TestLibrarySearch::rootNamesTheFileItLoaded()
{
    QVERIFY2(geteuid() == 0, "the folders' owners are set by chown: run as root");
    QTemporaryDir temporary(QStringLiteral("/run/tarnwell-loader-XXXXXX"));
    const QString base = rootOnlyBase(temporary);
    QVERIFY(!base.isEmpty());
    QVERIFY(makeFolder(base + "/nobodys", 0755, kNobody) && plant(base + "/nobodys/libvorda.so"));
    QVERIFY(makeFolder(base + "/links", 0755));
    QVERIFY(QFile::link(SIM_LIBRARY, base + "/links/libvorda.so"));
    const QString mark = base + "/mark";

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VORDA_SIM_CARDS");
    environment.insert("LD_LIBRARY_PATH", base + "/nobodys:" + base + "/links");
    environment.insert("PLANTED_MARK", mark);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(PROBE, {});
    QVERIFY(probe.waitForFinished());
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
    QVERIFY2(!QFile::exists(mark), qPrintable("the planted library ran as root: " + errors));
    QVERIFY2(probe.exitCode() == 0, qPrintable(errors));
    QVERIFY2(errors.contains("tarnwell: as root, not loading " + base
                 + "/nobodys/libvorda.so: " + base + "/nobodys is owned by uid 65534"),
        qPrintable(errors));
    QVERIFY2(errors.contains(
                 "tarnwell: card library " + QFileInfo(SIM_LIBRARY).canonicalFilePath() + "\n"),
        qPrintable(errors));
}

QTEST_GUILESS_MAIN(TestLibrarySearch)
#include "tst_librarysearch.moc"
