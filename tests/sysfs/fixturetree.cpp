#include "fixturetree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

constexpr qint64 kPageSize = 4096;
constexpr qint64 kIoSlack = 16;

// The flags the kernel shows for a 32-bit memory BAR and for an I/O BAR.
constexpr quint64 kMemoryFlags = 0x40200;
constexpr quint64 kIoFlags = 0x40101;

QByteArray resourceLine(quint64 start, quint64 end, quint64 flags)
{
    return QStringLiteral("0x%1 0x%2 0x%3\n")
        .arg(start, 16, 16, QLatin1Char('0'))
        .arg(end, 16, 16, QLatin1Char('0'))
        .arg(flags, 16, 16, QLatin1Char('0'))
        .toLatin1();
}

qint64 pageOffset(const FixtureBar &bar)
{
    return bar.kind == FixtureBarKind::Memory ? static_cast<qint64>(bar.start % kPageSize) : 0;
}

} // namespace

// Run as root, the library takes only a tree that no other user can change:
// below /run, not below the temporary folder that every user may write.
QString FixtureTree::baseFolder()
{
    return geteuid() == 0 ? QStringLiteral("/run") : QDir::tempPath();
}

FixtureTree::FixtureTree()
    : FixtureTree(baseFolder())
{ }

FixtureTree::FixtureTree(const QString &baseFolder)
    : m_root(baseFolder + QStringLiteral("/tarnwell-fixture-XXXXXX"))
{
    m_valid = m_root.isValid() && QFile::setPermissions(m_root.path(), kFolderPermissions)
        && makeFolder(QStringLiteral("bus/pci/devices"))
        && makeFolder(QStringLiteral("devices/pci0000:00"));
}

bool FixtureTree::makeFolder(const QString &relative)
{
    QString path = m_root.path();
    for (const QString &part : relative.split(QLatin1Char('/'))) {
        path += QLatin1Char('/') + part;
        if (!QFileInfo(path).isDir()
            && !(QDir().mkdir(path) && QFile::setPermissions(path, kFolderPermissions)))
            return false;
    }
    return true;
}

QString FixtureTree::deviceFolder() const
{
    return m_root.filePath(QStringLiteral("bus/pci/devices"));
}

QString FixtureTree::devicePath(const QString &address) const
{
    return deviceFolder() + QLatin1Char('/') + address;
}

QString FixtureTree::resourcePath(const QString &address, int index) const
{
    return devicePath(address) + QStringLiteral("/resource") + QString::number(index);
}

void FixtureTree::addDevice(const QString &address, quint32 vendorId, quint32 deviceId,
    const QList<FixtureBar> &bars, const QByteArray &enable)
{
    const QString folder = m_root.filePath(QStringLiteral("devices/pci0000:00/") + address);
    if (!makeFolder(QStringLiteral("devices/pci0000:00/") + address)
        || !QFile::link(folder, devicePath(address))) {
        m_valid = false;
        return;
    }
    m_bars.insert(address, bars);
    const auto id = [](quint32 value) {
        return QStringLiteral("0x%1\n").arg(value, 4, 16, QLatin1Char('0')).toLatin1();
    };
    writeFile(folder + QStringLiteral("/vendor"), id(vendorId));
    writeFile(folder + QStringLiteral("/device"), id(deviceId));
    writeFile(folder + QStringLiteral("/enable"), enable);
    writeFile(folder + QStringLiteral("/config"), configSpace(vendorId, deviceId));
    writeFile(folder + QStringLiteral("/resource"), resourceTable(bars));
    for (const FixtureBar &bar : bars) {
        if (bar.length > 0 && bar.withFile)
            writeFile(folder + QStringLiteral("/resource") + QString::number(bar.index),
                barFile(address, bar));
    }
}

FixtureBar FixtureTree::addPlxCard(const QString &address, FixtureBarKind bar3Kind)
{
    const quint64 card = static_cast<quint64>(m_plxCards++);
    const FixtureBar registers {0, FixtureBarKind::Memory, 0xfebf0000 + card * 0x1000, 0x80};
    const FixtureBar registerPorts {1, FixtureBarKind::Io, 0xc000 + card * 0x100, 0x80};
    const FixtureBar space1 = bar3Kind == FixtureBarKind::Memory
        ? FixtureBar {3, FixtureBarKind::Memory, 0xfebe0100 + card * 0x1000, 0x100}
        : FixtureBar {3, FixtureBarKind::Io, 0xd000 + card * 0x100, 0x100};
    addDevice(address, 0x10b5, 0x9050, {registers, registerPorts, space1});
    return space1;
}

void FixtureTree::addStrayEntry(const QString &name)
{
    const QString folder = devicePath(name);
    if (!makeFolder(QStringLiteral("bus/pci/devices/") + name)) {
        m_valid = false;
        return;
    }
    writeFile(folder + QStringLiteral("/vendor"), "0x10b5\n");
    writeFile(folder + QStringLiteral("/device"), "0x9050\n");
}

void FixtureTree::bindDriver(const QString &address, const QString &driver)
{
    const QString driverFolder = m_root.filePath(QStringLiteral("bus/pci/drivers/") + driver);
    if (!QDir().mkpath(driverFolder)
        || !QFile::link(driverFolder, devicePath(address) + QStringLiteral("/driver")))
        m_valid = false;
}

QString FixtureTree::vfioFolder(bool withContainer)
{
    const QString folder = m_root.filePath(QStringLiteral("dev/vfio"));
    if (!QDir().mkpath(folder)
        || (withContainer && !writeFile(folder + QStringLiteral("/vfio"), QByteArray())))
        m_valid = false;
    return folder;
}

qint64 FixtureTree::filePosition(const QString &address, int index, qint64 barOffset) const
{
    for (const FixtureBar &bar : m_bars.value(address)) {
        if (bar.index == index)
            return pageOffset(bar) + barOffset;
    }
    return -1;
}

QByteArray FixtureTree::fileBytes(const QString &address, int index) const
{
    QFile file(resourcePath(address, index));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FixtureTree::setCommand(const QString &address, quint16 command)
{
    QFile config(devicePath(address) + QStringLiteral("/config"));
    const char bytes[2] = {static_cast<char>(command & 0xFF), static_cast<char>(command >> 8)};
    m_valid = m_valid && config.open(QIODevice::ReadWrite) && config.seek(4)
        && config.write(bytes, 2) == 2;
}

QByteArray FixtureTree::enableState(const QString &address) const
{
    QFile file(devicePath(address) + QStringLiteral("/enable"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 FixtureTree::command(const QString &address) const
{
    QFile config(devicePath(address) + QStringLiteral("/config"));
    if (!config.open(QIODevice::ReadOnly) || !config.seek(4))
        return 0xFFFF;
    const QByteArray bytes = config.read(2);
    return bytes.size() == 2 ? static_cast<quint16>(quint8(bytes[0]) | quint8(bytes[1]) << 8)
                             : 0xFFFF;
}

quint8 FixtureTree::patternByte(const QString &address, int index, qint64 position)
{
    quint32 seed = static_cast<quint32>(index) * 0x40;
    for (const QChar c : address)
        seed = seed * 31 + c.unicode();
    // Neighbouring bytes differ by 7, so no word of the pattern is 0xFFFF.
    return static_cast<quint8>(seed + static_cast<quint32>(position) * 7);
}

quint16 FixtureTree::patternWord(const QString &address, int index, qint64 position)
{
    return static_cast<quint16>(
        patternByte(address, index, position) | patternByte(address, index, position + 1) << 8);
}

bool FixtureTree::writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
        && file.setPermissions(kFilePermissions);
    m_valid = m_valid && written;
    return written;
}

QByteArray FixtureTree::configSpace(quint32 vendorId, quint32 deviceId)
{
    // The IDs, little-endian as the hardware has them; the command register
    // 0: no decoding on.
    QByteArray config(64, '\0');
    config[0] = static_cast<char>(vendorId & 0xFF);
    config[1] = static_cast<char>(vendorId >> 8);
    config[2] = static_cast<char>(deviceId & 0xFF);
    config[3] = static_cast<char>(deviceId >> 8);
    return config;
}

QByteArray FixtureTree::resourceTable(const QList<FixtureBar> &bars) const
{
    // Six BARs, the expansion ROM and the six bridge windows, as the kernel
    // lists them.
    QList<QByteArray> lines(13, resourceLine(0, 0, 0));
    for (const FixtureBar &bar : bars) {
        if (bar.length > 0)
            lines[bar.index] = resourceLine(bar.start, bar.start + bar.length - 1,
                bar.kind == FixtureBarKind::Memory ? kMemoryFlags : kIoFlags);
    }
    return lines.join();
}

QByteArray FixtureTree::barFile(const QString &address, const FixtureBar &bar) const
{
    const qint64 end = pageOffset(bar) + static_cast<qint64>(bar.length);
    const qint64 size = bar.kind == FixtureBarKind::Memory
        ? (end + kPageSize - 1) / kPageSize * kPageSize
        : end + kIoSlack;
    QByteArray bytes(size, '\0');
    for (qint64 position = 0; position < size; ++position)
        bytes[position] = static_cast<char>(patternByte(address, bar.index, position));
    return bytes;
}
