#include "vordalibrary.h"

#include "cardlibraryerror.h"
#include "cardlibrarysearch.h"

#include <cstdio>
#include <unistd.h>
#include <utility>

VordaLibrary::VordaLibrary(std::filesystem::path file)
    : m_file(std::move(file))
{ }

void VordaLibrary::fail(const std::string &message)
{
    m_failed = true;
    throw CardLibraryError(message);
}

void VordaLibrary::load()
{
    if (m_file.empty()) {
        const std::vector<std::filesystem::path> folders = processCardLibraryFolders();
        // Root runs no library that another user could have put in its way.
        std::vector<std::string> refused;
        std::optional<std::filesystem::path> found
            = findCardLibrary(folders, kDefaultFileName, geteuid() == 0 ? &refused : nullptr);
        for (const std::string &reason : refused)
            std::fprintf(stderr, "tarnwell: as root, not loading %s\n", reason.c_str());
        if (!found)
            fail(std::string("Cannot load the card library ") + kDefaultFileName + ": not found in "
                + folderList(folders)
                + (refused.empty() ? ""
                                   : " (as root, only in folders that root alone can change)"));
        m_file = std::move(*found);
    }
    std::string reason;
    m_library = LibraryHandle::open(m_file, reason);
    if (!m_library)
        fail("Cannot load the card library " + m_file.native() + ": " + reason);
    // So that a leftover LD_LIBRARY_PATH cannot leave a bench user on
    // simulated cards unknowingly.
    if (m_announceTo)
        std::fprintf(m_announceTo, "%s: card library %s\n", m_program.c_str(), m_file.c_str());
}

template<typename Function> Function *VordaLibrary::resolve(Function *&cached, const char *name)
{
    if (m_failed)
        throw CardLibraryError("The card library " + libraryName() + " has already failed");
    if (cached)
        return cached;
    if (!m_library)
        load();

    std::string reason;
    void *address = m_library.symbol(name, reason);
    if (!address)
        fail("The card library " + m_file.native() + " has no function " + name + ": " + reason);
    cached = reinterpret_cast<Function *>(address);
    return cached;
}
int16_t VordaLibrary::PLX9052_CountCards(int32_t vendorId, int32_t deviceId)
{
    return resolve(m_countCards, "PLX9052_CountCards")(vendorId, deviceId);
}

int16_t VordaLibrary::PLX9052_Open(
    int32_t &handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex, int32_t reserved)
{
    return resolve(m_open, "PLX9052_Open")(&handleSlot, vendorId, deviceId, cardIndex, reserved);
}

int16_t VordaLibrary::PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset)
{
    return resolve(m_readWord, "PLX9052_ReadWord")(handle, region, offset);
}

void VordaLibrary::PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value)
{
    resolve(m_writeWord, "PLX9052_WriteWord")(handle, region, offset, value);
}

void VordaLibrary::PLX9052_Close(int32_t handle)
{
    resolve(m_close, "PLX9052_Close")(handle);
}

template<typename Function>
Function *VordaLibrary::resolveOptional(Function *&cached, bool &lookedUp, const char *name)
{
    if (m_failed)
        throw CardLibraryError("The card library " + libraryName() + " has already failed");
    if (!m_library)
        load();
    if (!lookedUp) {
        lookedUp = true;
        std::string absent;
        cached = reinterpret_cast<Function *>(m_library.symbol(name, absent));
    }
    return cached;
}

const char *VordaLibrary::PLX9052_TakeError(int32_t handle)
{
    auto *takeError = resolveOptional(m_takeError, m_takeErrorLookedUp, "PLX9052_TakeError");
    return takeError ? takeError(handle) : nullptr;
}

const char *VordaLibrary::PLX9052_DescribeCard(
    int32_t vendorId, int32_t deviceId, int32_t cardIndex)
{
    auto *describe
        = resolveOptional(m_describeCard, m_describeCardLookedUp, "PLX9052_DescribeCard");
    return describe ? describe(vendorId, deviceId, cardIndex) : nullptr;
}

int16_t VordaLibrary::PLX9052_ReadRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t *value)
{
    auto *read = resolveOptional(m_readRegion, m_readRegionLookedUp, "PLX9052_ReadRegion");
    return read ? read(handle, region, offset, width, value) : kAbsent;
}

int16_t VordaLibrary::PLX9052_WriteRegion(
    int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value)
{
    auto *write = resolveOptional(m_writeRegion, m_writeRegionLookedUp, "PLX9052_WriteRegion");
    return write ? write(handle, region, offset, width, value) : kAbsent;
}

int16_t VordaLibrary::PLX9052_WaitInterrupt(int32_t handle, int32_t timeoutMs)
{
    auto *wait = resolveOptional(m_waitInterrupt, m_waitInterruptLookedUp, "PLX9052_WaitInterrupt");
    return wait ? wait(handle, timeoutMs) : kAbsent;
}
