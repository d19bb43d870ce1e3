#pragma once

#include "decodingenable.h"
#include "deviceidentity.h"

#include <map>
#include <memory>

// The decoding that the open cards took, one per device: every handle of a
// device shares it, and it is given back when the last of them closes.
class DecodingShares
{
public:
    // What an open handle of the device holds, or nullptr.
    std::shared_ptr<DecodingEnable> find(DeviceIdentity::Key device) const;
    void keep(DeviceIdentity::Key device, const std::shared_ptr<DecodingEnable> &decoding);

private:
    std::map<DeviceIdentity::Key, std::weak_ptr<DecodingEnable>> m_shares;
};
