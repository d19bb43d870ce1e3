#include "decodingshares.h"

#include <iterator>

std::shared_ptr<DecodingEnable> DecodingShares::find(DeviceIdentity::Key device) const
{
    const auto share = m_shares.find(device);
    return share == m_shares.end() ? nullptr : share->second.lock();
}

void DecodingShares::keep(
    DeviceIdentity::Key device, const std::shared_ptr<DecodingEnable> &decoding)
{
    std::erase_if(m_shares, [](const auto &share) { return share.second.expired(); });
    m_shares[device] = decoding;
}
