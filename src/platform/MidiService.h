#pragma once

#include "MidiMessage.h"

#include <cstddef>
#include <cstdint>

// The MIDI output service the guitar plays through: the six operations it needs, with the
// platform's numbering of result codes. Device 0 is the built-in synth; device -1 (the mapper)
// opens the default device, which is device 0.

// Handle of an open output device; 0 is no handle.
using TMidiOutHandle = uintptr_t;

// Result codes: 0 is success.
enum TMidiResult : uint32_t {
    mrNoError = 0,
    mrError = 1,
    mrBadDeviceId = 2,
    mrNotEnabled = 3,
    mrAllocated = 4,
    mrInvalidHandle = 5,
    mrNoDriver = 6,
    mrNoMem = 7,
    mrNotSupported = 8,
    mrBadErrNum = 9,
    mrInvalidFlag = 10,
    mrInvalidParam = 11,
    mrHandleBusy = 12,
    mrInvalidAlias = 13,
    mrUnprepared = 64,
    mrStillPlaying = 65,
    mrNoMap = 66,
    mrNotReady = 67,
    mrNoDevice = 68,
    mrInvalidSetup = 69,
    mrBadOpenMode = 70,
    mrDontContinue = 71,
};

// The id that stands for the default output device.
constexpr int32_t MidiMapper = -1;

// What a device says about itself.
struct TMidiOutCaps
{
    uint16_t ManufacturerId = 0;
    uint16_t ProductId = 0;
    uint32_t DriverVersion = 0;
    char ProductName[32] = {};
    uint16_t Technology = 0;
    uint16_t Voices = 0;
    uint16_t Notes = 0;
    uint16_t ChannelMask = 0;
    uint32_t Support = 0;
};

// Technology code of a software synthesizer.
constexpr uint16_t MidiTechSoftwareSynth = 7;

// Called by the device on its own thread with open and close notices.
using TMidiOutCallback = void (*)(TMidiOutHandle device, uint32_t message, uintptr_t instance,
    uintptr_t param1, uintptr_t param2);

// Notices a device gives its callback.
constexpr uint32_t MidiOutOpened = 0x3C7;
constexpr uint32_t MidiOutClosed = 0x3C8;

class TMidiOutService
{
public:
    virtual ~TMidiOutService() = default;

    // Number of output devices.
    virtual uint32_t GetNumDevs() = 0;
    // Fills caps (at most capsSize bytes of it) for the device.
    virtual uint32_t GetDevCaps(int32_t deviceId, TMidiOutCaps* caps, size_t capsSize) = 0;
    // Opens the device; on success stores its handle in *handle.
    virtual uint32_t Open(
        TMidiOutHandle* handle, int32_t deviceId, TMidiOutCallback callback, uintptr_t instance)
        = 0;
    // Sends one packed short message (MidiMessage.h), due now or at the deadline of the timer
    // tick being handled (DueTime.h).
    virtual uint32_t ShortMsg(TMidiOutHandle handle, uint32_t message) = 0;
    virtual uint32_t Close(TMidiOutHandle handle) = 0;
    // Copies the text for code into text (length characters with the terminator).
    virtual uint32_t GetErrorText(uint32_t code, char* text, uint32_t length) = 0;
};

// The process-wide service the guitar uses. Until one is installed, calls reach a service with
// no devices, which refuses everything.
TMidiOutService& MidiOutService();

// Installs service (not owned) and returns the one it replaces; nullptr restores the default.
TMidiOutService* SetMidiOutService(TMidiOutService* service);

// Our own text for a result code, or nullptr for a code we have no text for.
const char* MidiResultText(uint32_t code);

// Copies text into a caller's buffer of length characters; the service's usual answer.
uint32_t CopyErrorText(uint32_t code, char* text, uint32_t length);
