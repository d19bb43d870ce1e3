#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

enum class FixtureBarKind { Io, Memory };

struct FixtureBar
{
    int index = 3;
    FixtureBarKind kind = FixtureBarKind::Memory;
    quint64 start = 0;
    quint64 length = 0; // 0: the `resource` line is all zeros and no file is made
    bool withFile = true; // false: listed in `resource`, but no resourceN file
};

// A PCI device folder laid out like the kernel's /sys/bus/pci/devices, in a
// temporary folder that goes away with the tree; its folders and files are
// writable by their owner only, whatever the umask. Each device is a folder
// under devices/pci0000:00/ linked from the device folder, holding vendor,
// device, enable, config (the IDs, the command register 0), resource and
// resourceN.
//
// A resourceN file holds what the kernel shows through it: an I/O BAR's
// bytes from file offset 0 (plus 16 bytes past its end, which a correct
// library never reaches); a memory BAR's whole pages from the page that holds
// its start, the BAR's byte 0 at the start's offset within that page. Every
// byte of a file is patternByte(address, index, position), so that a word
// read from the wrong place or the wrong device shows.
class FixtureTree
{
public:
    FixtureTree();
    // The tree in a folder below baseFolder.
    explicit FixtureTree(const QString &baseFolder);

    // False when any file of the tree could not be made.
    bool isValid() const { return m_valid; }

    // What stands for /sys/bus/pci/devices: the value for VORDA_SYSFS_ROOT.
    QString deviceFolder() const;
    // The tree's own folder, which holds the others.
    QString rootFolder() const { return m_root.path(); }
    QString devicePath(const QString &address) const;
    QString resourcePath(const QString &address, int index) const;

    void addDevice(const QString &address, quint32 vendorId, quint32 deviceId,
        const QList<FixtureBar> &bars, const QByteArray &enable = "0\n");
    // A PLX 9052 board: BAR 0 its registers (memory), BAR 1 the same as I/O,
    // BAR 3 local space 1 of the given kind and 256 bytes, with a start that
    // differs from card to card. Returns BAR 3.
    FixtureBar addPlxCard(const QString &address, FixtureBarKind bar3Kind = FixtureBarKind::Memory);
    // The device's command register (config bytes 4 and 5), which the tree makes 0.
    void setCommand(const QString &address, quint16 command);
    // A folder with the PLX IDs whose name is not a PCI address.
    void addStrayEntry(const QString &name);
    // The device's `driver` link, to bus/pci/drivers/<driver> as the kernel
    // makes it when a driver is bound.
    void bindDriver(const QString &address, const QString &driver);
    // A folder that stands for /dev/vfio, with the container node `vfio` in it
    // when withContainer is true.
    QString vfioFolder(bool withContainer);

    // The position in resourceN of the BAR's byte at barOffset.
    qint64 filePosition(const QString &address, int index, qint64 barOffset) const;
    QByteArray fileBytes(const QString &address, int index) const;
    QByteArray enableState(const QString &address) const;
    // The device's command register as `config` holds it; FFFF when it cannot be read.
    quint16 command(const QString &address) const;

    static quint8 patternByte(const QString &address, int index, qint64 position);
    // The little-endian word of the pattern at a file position.
    static quint16 patternWord(const QString &address, int index, qint64 position);

    static constexpr QFile::Permissions kFolderPermissions = QFile::ReadOwner | QFile::WriteOwner
        | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    static constexpr QFile::Permissions kFilePermissions
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

private:
    static QString baseFolder();
    bool makeFolder(const QString &relative);
    bool writeFile(const QString &path, const QByteArray &contents);
    static QByteArray configSpace(quint32 vendorId, quint32 deviceId);
    QByteArray resourceTable(const QList<FixtureBar> &bars) const;
    QByteArray barFile(const QString &address, const FixtureBar &bar) const;

    QTemporaryDir m_root;
    QMap<QString, QList<FixtureBar>> m_bars;
    int m_plxCards = 0;
    bool m_valid = true;
};
