#include "loadedlibrary.h"

#include <QFile>

const char *libraryName(Library library)
{
    switch (library) {
    case Library::FileBackedMemoryBar:
        return "real, file-backed memory BAR";
    case Library::FileBackedIoBar:
        return "real, file-backed I/O BAR";
    case Library::Simulated:
        return "simulated";
    }
    return "";
}

// The copy lies in the build tree: a temporary folder may forbid mapping
// code.
LoadedLibrary::LoadedLibrary(Library library)
    : m_folder(QStringLiteral(LIBRARY_WORK_FOLDER "/library-XXXXXX"))
{
    const bool simulated = library == Library::Simulated;
    if (!simulated) {
        m_tree.emplace();
        const FixtureBarKind kind
            = library == Library::FileBackedIoBar ? FixtureBarKind::Io : FixtureBarKind::Memory;
        m_tree->addPlxCard(QStringLiteral("0000:03:00.0"), kind);
        m_tree->addPlxCard(QStringLiteral("0000:04:00.0"), kind);
        qputenv("VORDA_SYSFS_ROOT", m_tree->deviceFolder().toLocal8Bit());
    }
    const QString path = m_folder.filePath(QStringLiteral("libvorda.so"));
    m_valid = m_folder.isValid() && (!m_tree || m_tree->isValid())
        && QFile::copy(simulated ? SIM_LIBRARY : VORDA_SYSFS_LIBRARY, path);
    m_cards.emplace(path.toStdString());
}

int32_t openCard(CardApi &cards, int32_t index)
{
    int32_t handle = 0;
    return cards.PLX9052_Open(handle, kPlxVendorId, kPlx9052DeviceId, index, 0) == 1 ? handle : 0;
}

Reason takeReason(CardApi &cards, int32_t handle)
{
    const char *reason = cards.PLX9052_TakeError(handle);
    return !reason ? Reason::None : *reason ? Reason::Told : Reason::Empty;
}

Reason told(bool failed)
{
    return failed ? Reason::Told : Reason::None;
}

QByteArray regionBytes(CardApi &cards, int32_t handle)
{
    QByteArray bytes;
    for (int offset = 0; offset < kRegionBytes; offset += 2) {
        const auto word = static_cast<uint16_t>(cards.PLX9052_ReadWord(handle, kRegion, offset));
        bytes.append(char(word & 0xFF));
        bytes.append(char(word >> 8));
    }
    return bytes;
}
