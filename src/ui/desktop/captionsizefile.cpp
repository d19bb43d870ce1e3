#include "captionsizefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// Empty when the user has no cache folder (no home): nothing is kept then.
QString cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString pathIn(const QString &cache)
{
    return cache + QStringLiteral("/tarnwell/caption-size");
}

// Run as root from a user's session (sudo keeps HOME there), the window
// would leave root's files in the user's home, which the user then cannot
// replace: the size is kept only in a cache folder of the user's own.
bool isOwnFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.ownerId() == ::geteuid();
}

} // namespace

std::optional<double> lastCaptionSize(const CaptionSetting &setting)
{
    const QString cache = cacheFolder();
    if (cache.isEmpty())
        return std::nullopt;
    QFile file(pathIn(cache));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A kept line is a few dozen bytes; anything longer is not one.
    return keptCaptionSize(QString::fromUtf8(file.read(512)), setting);
}

void keepCaptionSize(const CaptionSetting &setting, double points)
{
    const QString cache = cacheFolder();
    if (cache.isEmpty() || !isOwnFolder(cache) || !QDir(cache).mkpath(QStringLiteral("tarnwell")))
        return;
    // Written whole or not at all, so that a start beside this one reads
    // either line, never half of one.
    QSaveFile file(pathIn(cache));
    if (file.open(QIODevice::WriteOnly)
        && file.write(captionSizeLine(setting, points).toUtf8()) > 0)
        file.commit();
}
