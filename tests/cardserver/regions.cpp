// The session's regions: what each is, and reads and writes of the BARs and of config space.
#include "session.h"

#include "bytes.h"
#include "requests.h"
#include "wire.h"

#include <cerrno>

namespace cardserver {

namespace {

// The size of REGION, 0 for one the card does not have.
uint64_t regionSize(const Bars &bars, uint32_t region)
{
    if (region < bars.size())
        return bars[region].size;
    if (region == wire::configRegion)
        return ConfigSpace::size;
    return 0;
}

bool inside(const Bars &bars, const RegionAccess &access)
{
    const uint64_t size = regionSize(bars, access.region);
    return access.offset < size && access.count <= size - access.offset;
}

// The widest naturally aligned access of at most four bytes that starts at OFFSET and fits in
// LEFT bytes.
unsigned pieceWidth(uint64_t offset, size_t left)
{
    for (unsigned width : {4u, 2u})
        if (offset % width == 0 && left >= width)
            return width;
    return 1;
}

} // namespace

Outcome Session::regionInfo(const Message &request) const
{
    const auto parsed = parseRegionInfo(request.body);
    if (!parsed)
        return uint32_t(EINVAL);
    if (parsed->index >= wire::regionCount)
        return uint32_t(EINVAL);
    const uint64_t size = regionSize(m_bars, parsed->index);
    const uint32_t flags = size ? wire::regionFlagRead | wire::regionFlagWrite : 0;
    ByteWriter writer;
    writer.u32(32).u32(flags).u32(parsed->index).u32(0).u64(size).u64(0);
    return writer.take();
}

Outcome Session::regionRead(const Message &request)
{
    const auto access = parseRegionRead(request.body);
    if (!access || !inside(m_bars, *access))
        return uint32_t(EINVAL);
    std::vector<std::byte> data(access->count);
    if (access->region == wire::configRegion) {
        m_config.read(access->offset, data);
    } else {
        for (size_t done = 0; done < data.size();) {
            const uint64_t offset = access->offset + done;
            const unsigned width = pieceWidth(offset, data.size() - done);
            const uint32_t value = m_card.read(int(access->region), offset, width);
            for (unsigned i = 0; i < width; ++i)
                data[done + i] = std::byte(uint8_t(value >> (8 * i)));
            done += width;
        }
    }
    ByteWriter writer;
    writer.u64(access->offset).u32(access->region).u32(access->count).bytes(data);
    return writer.take();
}

Outcome Session::regionWrite(const Message &request)
{
    const auto access = parseRegionWrite(request.body);
    if (!access || !inside(m_bars, *access))
        return uint32_t(EINVAL);
    if (access->region == wire::configRegion) {
        m_config.write(access->offset, access->data);
    } else {
        m_assertedBeforeWrite = m_card.interruptAsserted();
        for (size_t done = 0; done < access->data.size();) {
            const uint64_t offset = access->offset + done;
            const unsigned width = pieceWidth(offset, access->data.size() - done);
            ByteReader reader(access->data.subspan(done, width));
            const uint32_t value = width == 4 ? reader.u32()
                : width == 2                  ? reader.u16()
                                              : reader.u8();
            m_card.write(int(access->region), offset, width, value);
            done += width;
        }
    }
    ByteWriter writer;
    writer.u64(access->offset).u32(access->region).u32(access->count);
    return writer.take();
}

} // namespace cardserver
