#pragma once

// A built card library loaded by path through the program's loader, from a
// fresh copy of its file, so that every test row starts at the library's
// first call as a new program does: the real library over a fixture tree of
// two PLX cards whose BAR 3 files are regular files, or the simulated one.
#include "cardapi.h"
#include "chip.h"
#include "fixturetree.h"
#include "vordalibrary.h"

#include <QByteArray>
#include <QMetaType>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <optional>

// The real library's rows run its file-backed BAR (a regular file standing
// for a memory or an I/O BAR); its sysfs memory and I/O BARs run only on a
// kernel's sysfs, in the kernel test.
enum class Library { FileBackedMemoryBar, FileBackedIoBar, Simulated };
Q_DECLARE_METATYPE(Library)

// Every library, for the rows of a table.
inline constexpr std::array<Library, 3> kLibraries {
    Library::FileBackedMemoryBar, Library::FileBackedIoBar, Library::Simulated};

// For row names.
const char *libraryName(Library library);

class LoadedLibrary
{
public:
    explicit LoadedLibrary(Library library);

    bool isValid() const { return m_valid; }
    VordaLibrary &cards() { return *m_cards; }
    // The real library's fixture tree; none for the simulated library.
    const FixtureTree *tree() const { return m_tree ? &*m_tree : nullptr; }

private:
    QTemporaryDir m_folder;
    std::optional<FixtureTree> m_tree;
    bool m_valid = false;
    std::optional<VordaLibrary> m_cards; // unloaded before its file goes
};

// The handle of card index, or 0 when it does not open.
int32_t openCard(CardApi &cards, int32_t index);

// What PLX9052_TakeError gives: NULL, or a reason that says something.
enum class Reason { None, Told, Empty };

Reason takeReason(CardApi &cards, int32_t handle);
Reason told(bool failed);

// The region the tests reach: region 3, as every card of ours has it.
inline constexpr int kRegion = kRegisterRegion;
inline constexpr int kRegionBytes = kLastOffset + 2;

// The region's bytes as seen through a handle, read word by word.
QByteArray regionBytes(CardApi &cards, int32_t handle);
