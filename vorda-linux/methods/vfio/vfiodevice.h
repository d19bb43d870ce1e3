#pragma once

#include "filedescriptor.h"
#include "mapping.h"
#include "removalwatch.h"
#include "resourcetable.h"
#include "vfiogroup.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

// A card's device opened through VFIO, with its BARs as the kernel's regions
// 0 to 5 of the device descriptor. A region that may be mapped is mapped and
// reached by single 16-bit loads and stores; any other is read and written
// with pread and pwrite at the region's offset, which the kernel splits into
// byte accesses at odd offsets.
//
// When the kernel asks for the device back (it is being removed), the device
// lets go at once, on the watching thread: mappings, device and group are
// released, and every later access fails as gone. The lock keeps that from
// happening in the middle of an access.
//
// The kernel keeps one removal request per device, so the cards of one device
// in this process share one VfioDevice, as they share its group.
class VfioDevice
{
public:
    // The device this process has open, unless it is gone, else the device
    // opened anew. Nothing, after one line on stderr naming the device and
    // the reason.
    static std::shared_ptr<VfioDevice> open(
        const std::filesystem::path &deviceFolder, const std::filesystem::path &vfioFolder);

    VfioDevice(const VfioDevice &) = delete;
    VfioDevice &operator=(const VfioDevice &) = delete;

    // 0 for a BAR the device does not have.
    uint64_t barLength(int index) const { return m_regions[index].length; }

    // offset + 2 <= barLength(index). As Bar's: 0 or the errno of the
    // failure, ENODEV once the device is gone.
    int read(int index, uint64_t offset, uint16_t &word);
    int write(int index, uint64_t offset, uint16_t value);

private:
    struct Region
    {
        uint64_t offset = 0; // in the device descriptor
        uint64_t length = 0;
        Mapping mapping;
    };

    VfioDevice(std::string device, std::shared_ptr<VfioGroup> group, FileDescriptor file)
        : m_device(std::move(device))
        , m_group(std::move(group))
        , m_file(std::move(file))
    { }

    bool readRegions();
    bool watchForRemoval();
    void letGo();
    bool gone() const;

    const std::string m_device;
    mutable std::mutex m_lock;
    std::shared_ptr<VfioGroup> m_group;
    FileDescriptor m_file;
    std::array<Region, kBarCount> m_regions;
    bool m_gone = false;
    FileDescriptor m_requestEvent;
    // Declared last so that the watching thread ends before anything it
    // touches goes.
    std::unique_ptr<RemovalWatch> m_watch;
};
