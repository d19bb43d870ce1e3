#pragma once

#include "bar.h"
#include "deviceidentity.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// A card as the method that opened it holds it: its BARs, numbered as
// regions 0 to 5, and whatever the method keeps while the card is open.
// Destroying it closes the card.
class CardAccess
{
public:
    virtual ~CardAccess() = default;

    // region is 0 to 5; nullptr for a region without a BAR.
    virtual Bar *bar(int region) = 0;

    // The card's interrupt, as PLX9052_WaitInterrupt tells it: 1 when one
    // came since the previous call or within timeoutMs, 0 when none did, -1
    // with why set (what stops it, and what to do) when it cannot be told.
    virtual int waitInterrupt(int timeoutMs, std::string &why) = 0;
};

// One way of reaching a card, as one row of the library's table of methods:
// its name, the test that says whether it takes a card, and its open. A BAR's
// read and write are the method's (its Bar classes); closing is the end of
// what open gave. The generic Card checks every access before it reaches a
// method, so a method only reaches its BARs.
struct AccessMethod
{
    std::string name;
    // Whether the method takes the card whose sysfs folder is given.
    std::function<bool(const std::filesystem::path &deviceFolder)> claims;
    // Nothing, after one line on stderr naming the device and the reason,
    // when the card cannot be opened this way. identity is the device the
    // card is opened on, held until the card closes.
    std::function<std::unique_ptr<CardAccess>(
        const std::filesystem::path &deviceFolder, const DeviceIdentity &identity)>
        open;
};
