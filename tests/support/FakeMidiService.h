#pragma once

#include "MidiService.h"

#include <string>
#include <vector>

// A recording stand-in for the MIDI output service, for tests. Each operation returns the code
// set for it (success by default) and is recorded; installing it makes it the process's service
// until it is destroyed.
class TFakeMidiService : public TMidiOutService
{
public:
    enum TOperation { opGetNumDevs, opGetDevCaps, opOpen, opShortMsg, opClose, opGetErrorText };

    struct TCall
    {
        TOperation Operation;
        int64_t Argument; // device id, handle or error code; the message for opShortMsg
    };

    TFakeMidiService();
    ~TFakeMidiService() override;
    TFakeMidiService(const TFakeMidiService&) = delete;
    TFakeMidiService& operator=(const TFakeMidiService&) = delete;

    uint32_t GetNumDevs() override;
    uint32_t GetDevCaps(int32_t deviceId, TMidiOutCaps* caps, size_t capsSize) override;
    uint32_t Open(TMidiOutHandle* handle, int32_t deviceId, TMidiOutCallback callback,
        uintptr_t instance) override;
    uint32_t ShortMsg(TMidiOutHandle handle, uint32_t message) override;
    uint32_t Close(TMidiOutHandle handle) override;
    uint32_t GetErrorText(uint32_t code, char* text, uint32_t length) override;

    // The short messages sent so far, in order.
    std::vector<uint32_t> Messages() const;
    // How many calls of one operation were made.
    int Count(TOperation operation) const;

    // Programmable behaviour.
    uint32_t NumDevs = 1;
    TMidiOutCaps Caps;
    uint32_t DevCapsResult = mrNoError;
    uint32_t OpenResult = mrNoError;
    uint32_t ShortMsgResult = mrNoError;
    uint32_t CloseResult = mrNoError;
    // Closed-device sends are refused like the real service refuses them.
    bool RefuseWithoutHandle = true;

    TMidiOutHandle OpenHandle = 0;
    int32_t OpenedDevice = 0;
    TMidiOutCallback Callback = nullptr;
    uintptr_t Instance = 0;
    std::vector<TCall> Calls;
};
