#pragma once

#include "accessmethod.h"
#include "card.h"

#include <filesystem>
#include <memory>
#include <span>

// The library's access methods, in the order they are asked: a card is
// reached by the first that claims it. A new method is a folder of its own
// beside resourcefiles/ and vfio/ and one row here.
std::span<const AccessMethod> accessMethods();

// The first of methods that claims the card, or nullptr.
const AccessMethod *methodFor(
    const std::filesystem::path &deviceFolder, std::span<const AccessMethod> methods);

// Opens the card by the method that methodFor chooses, through the card
// broker where a process without root cannot open it itself; nothing, with
// the reason on stderr, when none claims it or it cannot be opened.
std::unique_ptr<Card> openCard(const std::filesystem::path &deviceFolder,
    std::span<const AccessMethod> methods = accessMethods());
