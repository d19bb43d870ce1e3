#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

struct CtlRun
{
    int status = -1; // -1: did not end on its own within the limit
    QByteArray out;
    QByteArray err;

    QStringList outLines() const;
    // Every line of out as a JSON object; a line that is not one fails the
    // calling test through QTest.
    QList<QJsonObject> jsonLines() const;
};

// tarnwellctl with these arguments and the environment changed by
// environment (an empty value removes the variable), input on its stdin,
// which is not a terminal; in folder, where one is given.
CtlRun runCtl(const QStringList &arguments, const QMap<QString, QString> &environment,
    const QString &folder = {}, const QByteArray &input = {});
// The same, started in process and left running, for a test that reads its lines as they come.
void startCtl(QProcess &process, const QStringList &arguments,
    const QMap<QString, QString> &environment, const QString &folder = {},
    const QByteArray &input = {});
