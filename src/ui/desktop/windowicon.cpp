#include "windowicon.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

QIcon windowIcon(const QString &themeFolder)
{
    QIcon icon;
    for (const int size : {TARNWELL_ICON_SIZES}) {
        QFile file(QStringLiteral("%1/%2x%2/apps/tarnwell.png").arg(themeFolder).arg(size));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QImageReader reader(&file, "png");
        // Told the format, the reader still asks every image plugin whether
        // it reads it, loading each one first.
        reader.setAutoDetectImageFormat(false);
        QImage picture;
        if (reader.read(&picture))
            icon.addPixmap(QPixmap::fromImage(std::move(picture)));
    }
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("tarnwell")) : icon;
}

QString installedIconTheme()
{
    return QCoreApplication::applicationDirPath()
        + QStringLiteral("/" TARNWELL_PROGRAM_TO_ICON_THEME);
}
