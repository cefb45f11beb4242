#pragma once
// Lock-free first-in, first-out queue for exactly one producer thread and one
// consumer thread. Neither side blocks or locks; the producer allocates only
// when every block is full.
//
// The queue is a ring of blocks, each a power-of-two ring buffer of element
// slots with its own front and tail. The producer fills its block and moves on
// to the next block of the ring when that one is empty; when the next block is
// the consumer's, it inserts a new, larger block (sizes double up to
// MaxBlockSize) instead. The consumer empties its block and follows the ring.
// Blocks are freed only with the queue, so a queue keeps the largest size it
// ever needed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace VSTGUI {

// Header of one block; its slots follow in the same allocation. The consumer's
// fields, the producer's fields and the rest each start a 64-byte line of
// their own, so the two sides never write to one cache line.
struct QueueBlock
{
    static constexpr std::size_t kLineSize = 64;

    // Consumer side.
    alignas(kLineSize) std::atomic<std::size_t> front{0}; // oldest element
    std::size_t cachedTail = 0; // the consumer's last reading of tail
    // Producer side.
    alignas(kLineSize) std::atomic<std::size_t> tail{0}; // next free slot
    std::size_t cachedFront = 0; // the producer's last reading of front
    // Set at construction (next: by the producer).
    alignas(kLineSize) std::atomic<QueueBlock*> next{nullptr};
    unsigned char* elements = nullptr; // the slots, aligned for the element type
    std::size_t sizeMask = 0; // slot count - 1 (a power of two - 1)
    void* rawAllocation = nullptr; // start of the allocation, handed to free
};

static_assert(offsetof(QueueBlock, tail) - offsetof(QueueBlock, front) == QueueBlock::kLineSize
                  && offsetof(QueueBlock, next) - offsetof(QueueBlock, tail) == QueueBlock::kLineSize,
              "the consumer's fields, the producer's fields and the rest are one line apart");

// MaxBlockSize: the largest block the queue grows to (a power of two). A
// block of s slots holds at most s - 1 elements.
template <typename T, std::size_t MaxBlockSize = 4096>
class SPSCBlockQueue
{
    static_assert(MaxBlockSize >= 2 && (MaxBlockSize & (MaxBlockSize - 1)) == 0,
                  "the largest block size is a power of two of at least 2");

public:
    static constexpr std::size_t maxBlockSize = MaxBlockSize;

    // Room for at least requestedCapacity elements before the first growth:
    // one block of the smallest power of two above the request (15 gives 16
    // slots), or, when that would exceed twice MaxBlockSize, a ring of blocks
    // of MaxBlockSize slots. Throws std::bad_alloc.
    explicit SPSCBlockQueue(std::size_t requestedCapacity)
    {
        QueueBlock* first = nullptr;
        if (requestedCapacity >= 2 * maxBlockSize)
        {
            if (requestedCapacity > std::numeric_limits<std::size_t>::max() - 2 * maxBlockSize)
                throw std::bad_alloc();
            largestBlockSize = maxBlockSize;
            const std::size_t count = (requestedCapacity + 2 * maxBlockSize - 3) / (maxBlockSize - 1);
            QueueBlock* last = nullptr;
            for (std::size_t i = 0; i < count; ++i)
            {
                QueueBlock* block = allocateBlock(maxBlockSize);
                if (!block)
                {
                    freeChain(first);
                    throw std::bad_alloc();
                }
                if (last)
                    last->next.store(block, std::memory_order_relaxed);
                else
                    first = block;
                last = block;
            }
            last->next.store(first, std::memory_order_relaxed);
        }
        else
        {
            largestBlockSize = 1;
            while (largestBlockSize <= requestedCapacity)
                largestBlockSize <<= 1;
            first = allocateBlock(largestBlockSize);
            if (!first)
                throw std::bad_alloc();
            first->next.store(first, std::memory_order_relaxed);
        }
        frontBlock.store(first, std::memory_order_relaxed);
        tailBlock.store(first, std::memory_order_relaxed);
        fullFence();
    }

    // Destroys the elements still queued. Neither side may use the queue any
    // more.
    ~SPSCBlockQueue()
    {
        fullFence();
        QueueBlock* start = frontBlock.load(std::memory_order_relaxed);
        QueueBlock* block = start;
        do
        {
            QueueBlock* following = block->next.load(std::memory_order_relaxed);
            const std::size_t end = block->tail.load(std::memory_order_relaxed);
            for (std::size_t i = block->front.load(std::memory_order_relaxed); i != end;
                 i = (i + 1) & block->sizeMask)
                slot(block, i)->~T();
            releaseBlock(block);
            block = following;
        } while (block != start);
    }

    SPSCBlockQueue(const SPSCBlockQueue&) = delete;
    SPSCBlockQueue& operator=(const SPSCBlockQueue&) = delete;

    // Producer only: appends a copy of e. False only when a new block was
    // needed and could not be allocated (the queue is then unchanged).
    bool tryPush(const T& e)
    {
        QueueBlock* block = tailBlock.load(std::memory_order_relaxed);
        const std::size_t t = block->tail.load(std::memory_order_relaxed);
        const std::size_t nextTail = (t + 1) & block->sizeMask;
        if (nextTail != block->cachedFront
            || nextTail != (block->cachedFront = block->front.load(std::memory_order_acquire)))
        {
            new (slot(block, t)) T(e);
            block->tail.store(nextTail, std::memory_order_release);
            return true;
        }

        // The block is full. The producer only moves on to a block that the
        // consumer has left, which is then empty.
        QueueBlock* following = block->next.load(std::memory_order_relaxed);
        if (following != frontBlock.load(std::memory_order_acquire))
        {
            following->cachedFront = following->front.load(std::memory_order_acquire);
            const std::size_t ft = following->tail.load(std::memory_order_relaxed);
            new (slot(following, ft)) T(e);
            following->tail.store((ft + 1) & following->sizeMask, std::memory_order_release);
            tailBlock.store(following, std::memory_order_release);
            return true;
        }

        // Every block is full: a new one enters the ring right after the
        // producer's block, ahead of the consumer's.
        const std::size_t size = largestBlockSize < maxBlockSize ? largestBlockSize * 2 : largestBlockSize;
        QueueBlock* added = allocateBlock(size);
        if (!added)
            return false;
        try
        {
            new (slot(added, 0)) T(e);
        }
        catch (...)
        {
            releaseBlock(added);
            throw;
        }
        largestBlockSize = size;
        added->cachedTail = 1;
        added->tail.store(1, std::memory_order_relaxed);
        added->next.store(following, std::memory_order_relaxed);
        block->next.store(added, std::memory_order_release);
        tailBlock.store(added, std::memory_order_release);
        return true;
    }

    // Consumer only: moves the oldest element into out (copy assignment) and
    // destroys it in its slot. False when the queue is empty (out unchanged).
    bool tryPop(T& out)
    {
        QueueBlock* block = frontBlock.load(std::memory_order_relaxed);
        std::size_t f = block->front.load(std::memory_order_relaxed);
        if (f != block->cachedTail
            || f != (block->cachedTail = block->tail.load(std::memory_order_acquire)))
            return take(block, f, out);

        if (block == tailBlock.load(std::memory_order_acquire))
            return false;

        // The producer has moved on; it may have filled this block meanwhile.
        block = frontBlock.load(std::memory_order_relaxed);
        block->cachedTail = block->tail.load(std::memory_order_acquire);
        f = block->front.load(std::memory_order_relaxed);
        if (f != block->cachedTail)
            return take(block, f, out);

        // Empty and left behind: the next block holds at least one element,
        // because the producer publishes tailBlock only after writing into it.
        QueueBlock* following = block->next.load(std::memory_order_acquire);
        f = following->front.load(std::memory_order_relaxed);
        following->cachedTail = following->tail.load(std::memory_order_acquire);
        frontBlock.store(following, std::memory_order_release);
        return take(following, f, out);
    }

    // Inspection, for tests and diagnostics; call only while neither side is
    // active. Slot counts of the blocks, from the consumer's block round the
    // ring.
    std::vector<std::size_t> blockSizes() const
    {
        std::vector<std::size_t> sizes;
        const QueueBlock* start = frontBlock.load(std::memory_order_acquire);
        const QueueBlock* block = start;
        do
        {
            sizes.push_back(block->sizeMask + 1);
            block = block->next.load(std::memory_order_acquire);
        } while (block != start);
        return sizes;
    }
    // Blocks allocated over the queue's life (none is ever freed before it).
    std::size_t getBlocksAllocated() const { return blocksAllocated; }
    std::size_t getLargestBlockSize() const { return largestBlockSize; }

private:
    // Orders the whole queue against the threads that start or stop using it.
    // The thread sanitizer does not model standalone fences and says so; the
    // queue's own traffic is ordered by its acquire and release operations.
    static void fullFence()
    {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wtsan"
#endif
        std::atomic_thread_fence(std::memory_order_seq_cst);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }

    static T* slot(QueueBlock* block, std::size_t index)
    {
        return reinterpret_cast<T*>(block->elements) + index;
    }

    static std::uintptr_t alignUp(std::uintptr_t address, std::size_t alignment)
    {
        return (address + alignment - 1) & ~static_cast<std::uintptr_t>(alignment - 1);
    }

    // One malloc for the header and s slots; null when malloc fails.
    QueueBlock* allocateBlock(std::size_t slots)
    {
        constexpr std::size_t overhead = sizeof(QueueBlock) + alignof(QueueBlock) - 1 + alignof(T) - 1;
        if (slots > (std::numeric_limits<std::size_t>::max() - overhead) / sizeof(T))
            return nullptr;
        const std::size_t bytes = overhead + slots * sizeof(T);
        void* raw = std::malloc(bytes);
        if (!raw)
            return nullptr;
        const std::uintptr_t headerAddress = alignUp(reinterpret_cast<std::uintptr_t>(raw), alignof(QueueBlock));
        auto* block = new (reinterpret_cast<void*>(headerAddress)) QueueBlock;
        block->elements = reinterpret_cast<unsigned char*>(alignUp(headerAddress + sizeof(QueueBlock), alignof(T)));
        block->sizeMask = slots - 1;
        block->rawAllocation = raw;
        ++blocksAllocated;
        return block;
    }

    static void releaseBlock(QueueBlock* block)
    {
        void* raw = block->rawAllocation;
        block->~QueueBlock();
        std::free(raw);
    }

    // Frees an unfinished chain (construction failed half-way).
    static void freeChain(QueueBlock* block)
    {
        while (block)
        {
            QueueBlock* following = block->next.load(std::memory_order_relaxed);
            releaseBlock(block);
            block = following;
        }
    }

    static bool take(QueueBlock* block, std::size_t f, T& out)
    {
        T* element = slot(block, f);
        out = *element;
        element->~T();
        block->front.store((f + 1) & block->sizeMask, std::memory_order_release);
        return true;
    }

    // Consumer side.
    alignas(QueueBlock::kLineSize) std::atomic<QueueBlock*> frontBlock{nullptr};
    // Producer side.
    alignas(QueueBlock::kLineSize) std::atomic<QueueBlock*> tailBlock{nullptr};
    std::size_t largestBlockSize = 0;
    std::size_t blocksAllocated = 0;
};

} // namespace VSTGUI
