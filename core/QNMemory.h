#pragma once
// An aligned byte buffer: size usable bytes starting at a multiple of 2^exponent (1 to 16).

#include <cstdint>
#include <memory>

class QNMemory {
public:
    // Null for size 0, an exponent above 4, or when the allocation fails.
    static std::unique_ptr<QNMemory> initSize(uint64_t size, uint32_t alignExponent);
    ~QNMemory();
    QNMemory(const QNMemory&) = delete;
    QNMemory& operator=(const QNMemory&) = delete;

    void* memory() const { return m_alignAddr; }
    void* allocAddr() const { return m_allocAddr; }
    uint64_t memoryLen() const { return m_memoryLen; }

private:
    QNMemory() = default;

    void* m_allocAddr = nullptr; // the block as allocated
    void* m_alignAddr = nullptr; // the aligned start inside it
    uint64_t m_memoryLen = 0;
};
