#pragma once

#include "filedescriptor.h"

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sys/types.h>

// The device a card was opened on, held by a descriptor of its `config` file
// kept from Open. Once the kernel removes the device, every file of it kept
// open answers ENODEV for good, also after a rescan or a hot-plug has made a
// new device of the same name; so the descriptor tells the device, not its
// path. `config` is readable by every user.
class DeviceIdentity
{
public:
    // The file's inode: one device's, for as long as the device lives.
    struct Key
    {
        dev_t fileSystem = 0;
        ino_t inode = 0;
        friend auto operator<=>(const Key &, const Key &) = default;
    };

    // Nothing, with error set as openDeviceFile sets it, when configFile
    // cannot be opened.
    static std::optional<DeviceIdentity> open(const std::filesystem::path &configFile, int &error);
    // The same, for `config` in the device's folder held open (openDeviceFolder).
    static std::optional<DeviceIdentity> openIn(const FileDescriptor &folder, int &error);

    // 0 while the device is on the bus, else the errno (ENODEV once it left).
    // Reads no byte, so the device itself is not reached.
    int present() const;
    // The command register, or nothing when it cannot be read.
    std::optional<uint16_t> command() const;
    // The base address register of BAR index (0 to 5) as configuration space
    // holds it, or nothing when it cannot be read.
    std::optional<uint32_t> barRegister(int index) const;
    Key key() const { return m_key; }

private:
    DeviceIdentity(FileDescriptor file, Key key)
        : m_file(std::move(file))
        , m_key(key)
    { }

    FileDescriptor m_file;
    Key m_key;
};
