// Tarvik's stand-in of the AAX render-side types: the atomic queue, the MIDI node
// and its packets, and the transport.
//
// Names given by the plug-in's design: AAX_CAtomicQueue (push, pop, peek),
// AAX_IContainer::eStatus_Success, AAX_ITransport and its six queries. The layer's
// own: AAX_IContainer::eStatus_Overflow, the packet and stream records and their
// layout, AAX_IMIDINode and every signature.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct AAX_IContainer {
    enum EStatus : int32_t {
        eStatus_Success = 0,
        eStatus_Overflow = 1,
    };
};

// A single-producer, single-consumer FIFO of exactly N pointers. A fixed array
// inside: no allocation, usable on the stack; it owns nothing. Push answers
// eStatus_Overflow when full; Pop and Peek answer null when empty.
template <class T, size_t N>
class AAX_CAtomicQueue {
public:
    AAX_CAtomicQueue() = default;
    AAX_CAtomicQueue(const AAX_CAtomicQueue&) = delete;
    AAX_CAtomicQueue& operator=(const AAX_CAtomicQueue&) = delete;

    int32_t Push(T* item)
    {
        const size_t tail = mTail.load(std::memory_order_relaxed);
        const size_t head = mHead.load(std::memory_order_acquire);
        if (tail - head >= N)
            return AAX_IContainer::eStatus_Overflow;
        mSlots[tail % N] = item;
        mTail.store(tail + 1, std::memory_order_release);
        return AAX_IContainer::eStatus_Success;
    }
    T* Pop()
    {
        const size_t head = mHead.load(std::memory_order_relaxed);
        const size_t tail = mTail.load(std::memory_order_acquire);
        if (head == tail)
            return nullptr;
        T* item = mSlots[head % N];
        mHead.store(head + 1, std::memory_order_release);
        return item;
    }
    T* Peek() const
    {
        const size_t head = mHead.load(std::memory_order_relaxed);
        const size_t tail = mTail.load(std::memory_order_acquire);
        return head == tail ? nullptr : mSlots[head % N];
    }
    static constexpr size_t Capacity() { return N; }

private:
    T* mSlots[N] = {};
    alignas(64) std::atomic<size_t> mHead{0};
    alignas(64) std::atomic<size_t> mTail{0};
};

// One MIDI packet, 16 bytes: the sample offset in the render buffer at byte 0, the
// MIDI bytes (status, data 1, data 2) at bytes 8, 9 and 10.
struct AAX_MidiPacketRecord {
    uint32_t timestamp;
    uint32_t reserved0;
    uint8_t bytes[4];
    uint32_t reserved1;
};
static_assert(sizeof(AAX_MidiPacketRecord) == 16);
static_assert(offsetof(AAX_MidiPacketRecord, timestamp) == 0);
static_assert(offsetof(AAX_MidiPacketRecord, bytes) == 8);

// The packets of one render call.
struct AAX_MidiStreamRecord {
    uint32_t packetCount;
    const AAX_MidiPacketRecord* packets; // first packet; null when none
};

class AAX_ITransport {
public:
    // Each answers 0 on success; a failing query leaves its outputs untouched.
    virtual int32_t IsTransportPlaying(bool* playing) const = 0;
    virtual int32_t GetCurrentTempo(double* bpm) const = 0;
    virtual int32_t GetCurrentNativeSampleLocation(int64_t* location) const = 0;
    virtual int32_t GetCurrentMeter(int32_t* numerator, int32_t* denominator) const = 0;
    virtual int32_t GetCurrentTickPosition(int64_t* ticks) const = 0;
    virtual int32_t GetCurrentLoopPosition(bool* looping, int64_t* start, int64_t* end) const = 0;

protected:
    ~AAX_ITransport() = default;
};

// A MIDI node of the render context (implemented by the host).
class AAX_IMIDINode {
public:
    // This block's packets (a local input node); null for a transport node.
    virtual const AAX_MidiStreamRecord* GetNodeBuffer() const = 0;
    // The transport (a transport node); null otherwise.
    virtual const AAX_ITransport* GetTransport() const = 0;

protected:
    ~AAX_IMIDINode() = default;
};
