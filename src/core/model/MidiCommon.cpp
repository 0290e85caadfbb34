/*
 * Gives the MIDI output service's text for an error code, the device callback that does nothing,
 * and the locked shared memory blocks that carry a device's callback data.
 */
#include "MidiCommon.h"

#include <memory>

std::string MidiErrorText(uint16_t code)
{
    constexpr uint32_t BufferLength = 128;
    const auto buffer = std::make_unique<char[]>(BufferLength);
    if (MidiOutService().GetErrorText(code, buffer.get(), BufferLength) == mrNoError)
        return std::string(buffer.get());
    return "Specified error number is out of range";
}

void MidiCallback(TMidiOutHandle, uint32_t, uintptr_t, uintptr_t, uintptr_t) { }

void* AllocSharedBlock(uint16_t size, TMemHandle& handle)
{
    handle = SharedMemAlloc(GmemMoveable | GmemZeroInit | GmemShare, size);
    if (handle == 0)
        return nullptr;
    // When locking fails, the fresh handle is freed here, so a nullptr result leaves the caller
    // nothing to free.
    void* block = SharedMemLock(handle);
    if (!block) {
        SharedMemFree(handle);
        return nullptr;
    }
    return block;
}

void FreeSharedBlock(TMemHandle handle)
{
    if (handle == 0)
        return;
    SharedMemUnlock(handle);
    SharedMemFree(handle);
}
