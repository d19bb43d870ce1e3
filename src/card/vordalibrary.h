#pragma once

#include "cardapi.h"
#include "libraryhandle.h"
#include "plx9052.h"

#include <cstdio>
#include <filesystem>
#include <string>

// The card library loaded at run time: the file is found and opened at the
// first call of any function, its absolute path written on stderr, and each
// function looked up at its own first call, so a
// library that lacks a function the user never needs still serves the rest.
// A failure throws CardLibraryError and leaves the library failed: every
// later call throws too, without reaching the library. The functions from
// PLX9052_TakeError on are optional: a library without them tells no
// reasons, describes no card, or gives CardApi::kAbsent, and that is no
// failure.
class VordaLibrary final : public CardApi
{
public:
    static constexpr const char *kDefaultFileName = "libvorda.so";

    // libvorda.so from the first folder of processCardLibraryFolders() that
    // holds it.
    VordaLibrary() = default;
    // Exactly this file, named by its absolute path.
    explicit VordaLibrary(std::filesystem::path file);

    bool failed() const { return m_failed; }

    // Where the loaded file is named, "PROGRAM: card library FILE", once it
    // is loaded: stderr under the window's name unless told otherwise;
    // nullptr: nowhere.
    void announceTo(std::FILE *stream, std::string program)
    {
        m_announceTo = stream;
        m_program = std::move(program);
    }

    std::string loadedFile() const override { return m_library ? m_file.native() : std::string(); }

    int16_t PLX9052_CountCards(int32_t vendorId, int32_t deviceId) override;
    int16_t PLX9052_Open(int32_t &handleSlot, int32_t vendorId, int32_t deviceId, int32_t cardIndex,
        int32_t reserved) override;
    int16_t PLX9052_ReadWord(int32_t handle, int32_t region, int32_t offset) override;
    void PLX9052_WriteWord(int32_t handle, int32_t region, int32_t offset, int32_t value) override;
    void PLX9052_Close(int32_t handle) override;
    const char *PLX9052_TakeError(int32_t handle) override;
    const char *PLX9052_DescribeCard(
        int32_t vendorId, int32_t deviceId, int32_t cardIndex) override;
    int16_t PLX9052_ReadRegion(
        int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t *value) override;
    int16_t PLX9052_WriteRegion(
        int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value) override;
    int16_t PLX9052_WaitInterrupt(int32_t handle, int32_t timeoutMs) override;

private:
    template<typename Function> Function *resolve(Function *&cached, const char *name);
    // nullptr, and no failure, when the library lacks the function.
    template<typename Function>
    Function *resolveOptional(Function *&cached, bool &lookedUp, const char *name);
    [[noreturn]] void fail(const std::string &message);

    void load();
    std::string libraryName() const { return m_file.empty() ? kDefaultFileName : m_file.native(); }

    std::filesystem::path m_file; // empty until found, when not given
    LibraryHandle m_library;
    bool m_failed = false;
    std::FILE *m_announceTo = stderr;
    std::string m_program = "tarnwell";

    decltype(&::PLX9052_CountCards) m_countCards = nullptr;
    decltype(&::PLX9052_Open) m_open = nullptr;
    decltype(&::PLX9052_ReadWord) m_readWord = nullptr;
    decltype(&::PLX9052_WriteWord) m_writeWord = nullptr;
    decltype(&::PLX9052_Close) m_close = nullptr;
    decltype(&::PLX9052_TakeError) m_takeError = nullptr;
    bool m_takeErrorLookedUp = false;
    decltype(&::PLX9052_DescribeCard) m_describeCard = nullptr;
    bool m_describeCardLookedUp = false;
    decltype(&::PLX9052_ReadRegion) m_readRegion = nullptr;
    bool m_readRegionLookedUp = false;
    decltype(&::PLX9052_WriteRegion) m_writeRegion = nullptr;
    bool m_writeRegionLookedUp = false;
    decltype(&::PLX9052_WaitInterrupt) m_waitInterrupt = nullptr;
    bool m_waitInterruptLookedUp = false;
};
