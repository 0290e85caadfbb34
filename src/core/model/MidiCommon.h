#pragma once

#include "MidiService.h"
#include "SharedMemory.h"

#include <cstdint>
#include <string>

// The block a device's callback receives as its instance data. It lives in a shared memory
// block of its own and holds that block's handle so it can be released from its address alone.
struct TCallbackBlock
{
    TMemHandle MemHandle;
    void* EventRing; // never attached
    uintptr_t NotifyWindow;
    uint8_t Flag; // never set
};

// The service's text for a result code, or "Specified error number is out of range".
std::string MidiErrorText(uint16_t code);

// The device callback: it is told of opening and closing and takes no action.
void MidiCallback(TMidiOutHandle device, uint32_t message, uintptr_t instance, uintptr_t param1,
    uintptr_t param2);

// A locked, zero-filled, shareable block of size bytes with its handle in handle; nullptr (and
// handle 0 when the allocation itself failed) when none can be had.
void* AllocSharedBlock(uint16_t size, TMemHandle& handle);

// Unlocks and frees the block; does nothing for handle 0.
void FreeSharedBlock(TMemHandle handle);
