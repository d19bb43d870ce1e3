#pragma once

#include "filedescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A card's decoding bits (I/O and memory, in its command register) as they were found, written
// back when this lets go. Writing 0 to `enable` gives back the kernel's enable count, but the
// kernel leaves the decoding on; so whoever turned it on turns it off itself, through the card's
// `config` opened when it took the card: never by path, which may name another device by then.
// A card that has left the bus is not written.
class CommandRestore
{
public:
    // Nothing, with the reason in error, when config cannot be opened for writing. A write back
    // that fails (as under kernel lockdown, which refuses every write to config) is said on
    // stderr, naming device.
    static std::optional<CommandRestore> take(std::string_view device,
        const std::filesystem::path &configFile, uint16_t foundCommand, std::string &error);
    ~CommandRestore();
    CommandRestore(CommandRestore &&other) noexcept = default;
    CommandRestore &operator=(CommandRestore &&) = delete;
    CommandRestore(const CommandRestore &) = delete;
    CommandRestore &operator=(const CommandRestore &) = delete;

    static constexpr uint16_t kDecodingBits = 0x3;

private:
    CommandRestore(std::string device, std::filesystem::path configFile, FileDescriptor config,
        uint16_t foundBits)
        : m_device(std::move(device))
        , m_configFile(std::move(configFile))
        , m_config(std::move(config))
        , m_foundBits(foundBits)
    { }

    // For the line said when the bits cannot be written back.
    std::string m_device;
    std::filesystem::path m_configFile;
    FileDescriptor m_config;
    uint16_t m_foundBits;
};
