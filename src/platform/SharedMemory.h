#pragma once

#include <cstddef>
#include <cstdint>

// Movable, shareable memory blocks handed to a device as callback data. A block is zero-filled
// when allocated and stays at one address while locked.
using TMemHandle = uintptr_t;

constexpr uint32_t GmemMoveable = 0x0002;
constexpr uint32_t GmemZeroInit = 0x0040;
constexpr uint32_t GmemShare = 0x2000;

// Returns 0 when no block can be had.
TMemHandle SharedMemAlloc(uint32_t flags, size_t size);
// The block's address, or nullptr for a bad handle.
void* SharedMemLock(TMemHandle handle);
void SharedMemUnlock(TMemHandle handle);
void SharedMemFree(TMemHandle handle);

// Number of blocks allocated and not yet freed.
size_t SharedMemBlocksInUse();

// For tests: while set, allocations (or locks) fail as on an exhausted system.
void SimulateSharedMemFailure(bool allocFails, bool lockFails = false);
