#pragma once

#include "MidiMessage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A channel message for the synth and the moment it is due on the monotonic clock.
struct TTimedMessage
{
    int64_t DueNs = 0;
    TShortMsg Message;
};

// The bounded, lock-free ring every message for the synth travels in, from one producer thread
// (the caller's) to one consumer thread (whichever audio thread renders). Its slots are allocated
// once, by the constructor; neither side allocates, locks or waits. A message pushed while the
// ring is full is dropped and counted.
class TMessageQueue
{
public:
    static constexpr size_t Capacity = 4096;

    TMessageQueue();
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    // Producer: appends message; false (and counted as dropped) when the ring is full.
    bool Push(const TTimedMessage& message);
    // Consumer: takes the oldest message; false when there is none.
    bool Pop(TTimedMessage& message);
    // Any thread: messages pushed and not yet popped, as seen at this moment.
    size_t Size() const;
    // Any thread: messages dropped because the ring was full.
    int Dropped() const { return FDropped; }

private:
    static_assert((Capacity & (Capacity - 1)) == 0, "the ring wraps by masking");

    const std::unique_ptr<TTimedMessage[]> FSlots;
    // Counters that only grow; a slot is their value modulo Capacity.
    alignas(64) std::atomic<size_t> FWritten { 0 }; // the producer's
    alignas(64) std::atomic<size_t> FRead { 0 }; // the consumer's
    std::atomic<int> FDropped { 0 };
};
