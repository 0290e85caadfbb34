#include "FakeMidiService.h"

#include <algorithm>
#include <cstring>

TFakeMidiService::TFakeMidiService()
{
    SetMidiOutService(this);
    std::strcpy(Caps.ProductName, "Fake MIDI Out");
    Caps.Technology = MidiTechSoftwareSynth;
    Caps.DriverVersion = 0x0100;
    Caps.Voices = 32;
    Caps.Notes = 32;
    Caps.ChannelMask = 0xFFFF;
}

TFakeMidiService::~TFakeMidiService()
{
    if (&MidiOutService() == this)
        SetMidiOutService(nullptr);
}

uint32_t TFakeMidiService::GetNumDevs()
{
    Calls.push_back({ opGetNumDevs, 0 });
    return NumDevs;
}

uint32_t TFakeMidiService::GetDevCaps(int32_t deviceId, TMidiOutCaps* caps, size_t capsSize)
{
    Calls.push_back({ opGetDevCaps, deviceId });
    if (DevCapsResult != mrNoError)
        return DevCapsResult;
    std::memcpy(caps, &Caps, std::min(capsSize, sizeof Caps));
    return mrNoError;
}

uint32_t TFakeMidiService::Open(
    TMidiOutHandle* handle, int32_t deviceId, TMidiOutCallback callback, uintptr_t instance)
{
    Calls.push_back({ opOpen, deviceId });
    if (OpenResult != mrNoError)
        return OpenResult;
    OpenHandle = 0x5170;
    OpenedDevice = deviceId;
    Callback = callback;
    Instance = instance;
    *handle = OpenHandle;
    return mrNoError;
}

uint32_t TFakeMidiService::ShortMsg(TMidiOutHandle handle, uint32_t message)
{
    Calls.push_back({ opShortMsg, message });
    if (RefuseWithoutHandle && (handle == 0 || handle != OpenHandle))
        return mrInvalidHandle;
    return ShortMsgResult;
}

uint32_t TFakeMidiService::Close(TMidiOutHandle handle)
{
    Calls.push_back({ opClose, static_cast<int64_t>(handle) });
    if (CloseResult != mrNoError)
        return CloseResult;
    if (handle == 0 || handle != OpenHandle)
        return mrInvalidHandle;
    OpenHandle = 0;
    return mrNoError;
}

uint32_t TFakeMidiService::GetErrorText(uint32_t code, char* text, uint32_t length)
{
    Calls.push_back({ opGetErrorText, code });
    return CopyErrorText(code, text, length);
}

std::vector<uint32_t> TFakeMidiService::Messages() const
{
    std::vector<uint32_t> messages;
    for (const TCall& call : Calls)
        if (call.Operation == opShortMsg)
            messages.push_back(static_cast<uint32_t>(call.Argument));
    return messages;
}

int TFakeMidiService::Count(TOperation operation) const
{
    return static_cast<int>(std::count_if(Calls.begin(), Calls.end(),
        [operation](const TCall& call) { return call.Operation == operation; }));
}
