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
// reached by single loads and stores of the access's width; any other is
// read and written with pread and pwrite at the region's offset, which the
// kernel splits into narrower accesses where they are not aligned.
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
    // The device whose descriptor the card broker handed over, whose group
    // this process never holds; where names it in reasons. Nothing, after one
    // line on stderr, when its regions cannot be read or its removal watched.
    static std::shared_ptr<VfioDevice> adopt(
        std::string device, std::string where, FileDescriptor file);

    VfioDevice(const VfioDevice &) = delete;
    VfioDevice &operator=(const VfioDevice &) = delete;

    // 0 for a BAR the device does not have.
    uint64_t barLength(int index) const { return m_regions[index].length; }

    // offset + width <= barLength(index). As Bar's: 0 or the errno of the
    // failure, ENODEV once the device is gone.
    int read(int index, uint64_t offset, int width, uint32_t &value);
    int write(int index, uint64_t offset, int width, uint32_t value);

    // The device's INTx through an eventfd, connected at the first call. The
    // kernel masks the line when it signals; each call unmasks it before it
    // waits, so that the caller clears the cause in between. As
    // CardAccess::waitInterrupt. The wait holds no lock: a removal may run
    // meanwhile, after which no interrupt comes.
    int waitInterrupt(int timeoutMs, std::string &why);

private:
    struct Region
    {
        uint64_t offset = 0; // in the device descriptor
        uint64_t length = 0;
        Mapping mapping;
    };

    VfioDevice(std::string device, std::string where, std::shared_ptr<VfioGroup> group,
        FileDescriptor file)
        : m_device(std::move(device))
        , m_where(std::move(where))
        , m_group(std::move(group))
        , m_file(std::move(file))
    { }

    bool readRegions();
    // The eventfd connected to INTx, or -1 with why set.
    int interruptEvent(std::string &why);
    bool setInterrupt(uint32_t action, int32_t event);
    bool watchForRemoval();
    void letGo();
    bool gone() const;

    const std::string m_device;
    // "in IOMMU group N (/dev/vfio/N)", for reasons.
    const std::string m_where;
    mutable std::mutex m_lock;
    std::shared_ptr<VfioGroup> m_group;
    FileDescriptor m_file;
    std::array<Region, kBarCount> m_regions;
    bool m_gone = false;
    FileDescriptor m_requestEvent;
    FileDescriptor m_interruptEvent;
    // Declared last so that the watching thread ends before anything it
    // touches goes.
    std::unique_ptr<RemovalWatch> m_watch;
};
