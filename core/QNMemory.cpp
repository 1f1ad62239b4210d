/*
 * Allocates an aligned buffer: it mallocs enough spare bytes to round the start up to the
 * alignment, and keeps both addresses, freeing the original block on destruction.
 */
#include "core/QNMemory.h"

#include <cstdlib>
#include <limits>

std::unique_ptr<QNMemory> QNMemory::initSize(uint64_t size, uint32_t alignExponent)
{
    if (size == 0 || alignExponent > 4)
        return nullptr;
    // Exponents 0 to 4 give alignments of 1, 2, 4, 8 or 16.
    const uint64_t alignment = uint64_t{1} << alignExponent;
    // Room to move the start up to the next multiple of the alignment.
    if (size > std::numeric_limits<size_t>::max() - (alignment - 1))
        return nullptr;
    void* block = std::malloc(static_cast<size_t>(size + alignment - 1));
    if (!block)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    // For example, with start 0x1003 and alignment 8, (0x1003 + 7) & ~7 gives 0x1008. That uses 5
    // of the 7 spare bytes, so size bytes still fit in the block.
    const uintptr_t aligned = (start + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);

    std::unique_ptr<QNMemory> memory(new QNMemory());
    memory->m_allocAddr = block;
    memory->m_alignAddr = reinterpret_cast<void*>(aligned);
    memory->m_memoryLen = size;
    return memory;
}

QNMemory::~QNMemory()
{
    // The original block is freed, not the aligned start.
    std::free(m_allocAddr);
}
