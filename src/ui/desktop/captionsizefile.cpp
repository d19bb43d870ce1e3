#include "captionsizefile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Empty when the user has no cache folder (no home): nothing is kept then.
QString folder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/tarnwell");
}

QString path()
{
    return folder() + QStringLiteral("/caption-size");
}

} // namespace

std::optional<double> lastCaptionSize(const CaptionSetting &setting)
{
    if (folder().isEmpty())
        return std::nullopt;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A kept line is a few dozen bytes; anything longer is not one.
    return keptCaptionSize(QString::fromUtf8(file.read(512)), setting);
}

void keepCaptionSize(const CaptionSetting &setting, double points)
{
    if (folder().isEmpty() || !QDir().mkpath(folder()))
        return;
    // Written whole or not at all, so that a start beside this one reads
    // either line, never half of one.
    QSaveFile file(path());
    if (file.open(QIODevice::WriteOnly)
        && file.write(captionSizeLine(setting, points).toUtf8()) > 0)
        file.commit();
}
