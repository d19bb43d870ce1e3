#pragma once

#include <array>
#include <cstdint>

// The passes of the memory test, in the order they run. Walking ones and
// zeros write and read back each word in turn, so they see data bits alone;
// the others fill the whole window before reading it back, so a word that
// another one overwrote shows which address lines or which cells tie them.
enum class TestPass {
    WalkingOnes,
    WalkingZeros,
    Checkerboard,
    InverseCheckerboard,
    BitFlip,
    OwnOffset,
    InverseOffset,
    MarchC,
    ByteLanes,
    Random,
};

inline constexpr std::array kAllPasses {TestPass::WalkingOnes, TestPass::WalkingZeros,
    TestPass::Checkerboard, TestPass::InverseCheckerboard, TestPass::BitFlip, TestPass::OwnOffset,
    TestPass::InverseOffset, TestPass::MarchC, TestPass::ByteLanes, TestPass::Random};

const char *passName(TestPass pass);

inline constexpr uint32_t passBit(TestPass pass)
{
    return 1u << static_cast<int>(pass);
}

// Whether the pass reads each word right after writing it, so that what it
// reads wrong is the word's own data bits.
inline constexpr bool readsRightAfterWriting(TestPass pass)
{
    return pass == TestPass::WalkingOnes || pass == TestPass::WalkingZeros
        || pass == TestPass::ByteLanes;
}
