#include "vordalibrary.h"

#include "cardlibraryerror.h"

#include <utility>

VordaLibrary::VordaLibrary(std::string fileName)
    : m_fileName(std::move(fileName))
{ }

void VordaLibrary::fail(const std::string &message)
{
    m_failed = true;
    throw CardLibraryError(message);
}

void VordaLibrary::load()
{
    if (m_failed)
        throw CardLibraryError("The card library " + m_fileName + " has already failed");
    if (m_library)
        return;
    std::string reason;
    m_library = LibraryHandle::open(m_fileName, reason);
    if (!m_library)
        fail("Cannot load the card library " + m_fileName + ": " + reason);
}

template<typename Function> Function *VordaLibrary::resolve(Function *&cached, const char *name)
{
    load();
    if (cached)
        return cached;

    std::string reason;
    void *address = m_library.symbol(name, reason);
    if (!address)
        fail("The card library " + m_fileName + " has no function " + name + ": " + reason);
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

const char *VordaLibrary::PLX9052_TakeError(int32_t handle)
{
    load();
    if (!m_takeErrorLookedUp) {
        m_takeErrorLookedUp = true;
        std::string absent;
        m_takeError = reinterpret_cast<decltype(m_takeError)>(
            m_library.symbol("PLX9052_TakeError", absent));
    }
    return m_takeError ? m_takeError(handle) : nullptr;
}
