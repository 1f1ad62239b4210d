/*
 * Checks that QNMemory::initSize returns a block whose start is aligned to 2 to the power of the
 * exponent, lies inside the allocation and exposes exactly the requested length. It also checks
 * that initSize returns nothing for a zero size, an exponent above 4, a size whose padding
 * overflows and an allocation that fails.
 */
#include "core/QNMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

TEST(QNMemory, AlignsTheStartInsideTheAllocation)
{
    // Exponents 0 to 4 give alignments of 1, 2, 4, 8 and 16 bytes, and each is tried with tiny,
    // odd and page-sized lengths.
    for (uint32_t exponent = 0; exponent <= 4; ++exponent) {
        for (uint64_t size : {uint64_t(1), uint64_t(3), uint64_t(100), uint64_t(4096)}) {
            auto m = QNMemory::initSize(size, exponent);
            ASSERT_TRUE(m) << size << " / " << exponent;
            const uintptr_t alignment = uintptr_t{1} << exponent;
            const auto start = reinterpret_cast<uintptr_t>(m->memory());
            const auto block = reinterpret_cast<uintptr_t>(m->allocAddr());
            EXPECT_EQ(start % alignment, 0u);
            // The allocation holds size + alignment - 1 bytes, so the usable bytes fit after the start.
            EXPECT_GE(start, block);
            // With exponent 4 the start may sit 0 to 15 bytes past the block, never a full
            // alignment or more.
            EXPECT_LT(start - block, alignment);
            EXPECT_EQ(m->memoryLen(), size);
            // Writing every requested byte lets a memory checker catch a block shorter than
            // memoryLen.
            std::memset(m->memory(), 0x5a, static_cast<size_t>(size));
        }
    }
    auto m = QNMemory::initSize(100, 4);
    ASSERT_TRUE(m);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->memory()) % 16, 0u);
    EXPECT_EQ(m->memoryLen(), 100u);
}

TEST(QNMemory, RefusesWhatItCannotGive)
{
    EXPECT_FALSE(QNMemory::initSize(0, 2));
    // Exponent 5 is already refused, so 4 is the largest alignment exponent these tests accept.
    EXPECT_FALSE(QNMemory::initSize(100, 5));
    EXPECT_FALSE(QNMemory::initSize(100, 31));
    EXPECT_FALSE(QNMemory::initSize(std::numeric_limits<uint64_t>::max(), 4)); // size + alignment overflows
    EXPECT_FALSE(QNMemory::initSize(uint64_t{1} << 62, 0));                      // the allocation fails
}
