/*
 * Hands out memory blocks under integer handles from one map guarded by a mutex, counting the
 * locks on each block. Two test switches make allocation or locking fail.
 */
#include "SharedMemory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

struct TBlock
{
    void* Data;
    int Locks;
};

std::mutex Guard;
std::unordered_map<TMemHandle, TBlock> Blocks;
// Handles start at 0x10 and step by 0x10, so 0 never names a block and stays free to mean failure.
TMemHandle NextHandle = 0x10;
bool AllocFails = false;
bool LockFails = false;

}

TMemHandle SharedMemAlloc(uint32_t flags, size_t size)
{
    std::lock_guard lock(Guard);
    if (AllocFails)
        return 0;
    void* data
        = (flags & GmemZeroInit) ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
    if (!data)
        return 0;
    const TMemHandle handle = NextHandle;
    NextHandle += 0x10;
    Blocks.emplace(handle, TBlock { data, 0 });
    return handle;
}

void* SharedMemLock(TMemHandle handle)
{
    std::lock_guard lock(Guard);
    const auto found = Blocks.find(handle);
    if (found == Blocks.end() || LockFails)
        return nullptr;
    ++found->second.Locks;
    return found->second.Data;
}

void SharedMemUnlock(TMemHandle handle)
{
    std::lock_guard lock(Guard);
    const auto found = Blocks.find(handle);
    // Unlocks beyond the lock count are ignored, so the count never goes below zero.
    if (found != Blocks.end() && found->second.Locks > 0)
        --found->second.Locks;
}

void SharedMemFree(TMemHandle handle)
{
    std::lock_guard lock(Guard);
    const auto found = Blocks.find(handle);
    if (found == Blocks.end())
        return;
    // The lock count is not checked, so a block that is still locked is released as well.
    std::free(found->second.Data);
    Blocks.erase(found);
}

size_t SharedMemBlocksInUse()
{
    std::lock_guard lock(Guard);
    return Blocks.size();
}

void SimulateSharedMemFailure(bool allocFails, bool lockFails)
{
    std::lock_guard lock(Guard);
    AllocFails = allocFails;
    LockFails = lockFails;
}
