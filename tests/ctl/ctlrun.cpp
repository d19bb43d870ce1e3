#include "ctlrun.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

QStringList CtlRun::outLines() const
{
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

QList<QJsonObject> CtlRun::jsonLines() const
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error {};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            QTest::qFail(("not a JSON object: " + line).constData(), __FILE__, __LINE__);
            return {};
        }
        objects << document.object();
    }
    return objects;
}

void startCtl(QProcess &process, const QStringList &arguments,
    const QMap<QString, QString> &environment, const QString &folder, const QByteArray &input)
{
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (auto entry = environment.begin(); entry != environment.end(); ++entry) {
        if (entry.value().isEmpty())
            system.remove(entry.key());
        else
            system.insert(entry.key(), entry.value());
    }
    process.setProcessEnvironment(system);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(TARNWELLCTL, arguments);
    process.write(input);
    process.closeWriteChannel();
}

CtlRun runCtl(const QStringList &arguments, const QMap<QString, QString> &environment,
    const QString &folder, const QByteArray &input)
{
    QProcess process;
    startCtl(process, arguments, environment, folder, input);
    CtlRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
