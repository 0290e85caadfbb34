#include "MessageQueue.h"

TMessageQueue::TMessageQueue()
    : FSlots(std::make_unique<TTimedMessage[]>(Capacity))
{ }

bool TMessageQueue::Push(const TTimedMessage& message)
{
    const size_t written = FWritten.load(std::memory_order_relaxed);
    if (written - FRead.load(std::memory_order_acquire) >= Capacity) {
        FDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    FSlots[written & (Capacity - 1)] = message;
    FWritten.store(written + 1, std::memory_order_release);
    return true;
}

bool TMessageQueue::Pop(TTimedMessage& message)
{
    const size_t read = FRead.load(std::memory_order_relaxed);
    if (read == FWritten.load(std::memory_order_acquire))
        return false;
    message = FSlots[read & (Capacity - 1)];
    FRead.store(read + 1, std::memory_order_release);
    return true;
}

size_t TMessageQueue::Size() const
{
    const size_t read = FRead.load(std::memory_order_acquire);
    return FWritten.load(std::memory_order_acquire) - read;
}
