/*
 * Keeps the process-wide MIDI output service behind one pointer, which starts at a built-in
 * service with no devices and is swapped by SetMidiOutService, and turns result codes into text.
 * The fallback reports no devices and refuses to open any. Since it never hands out a handle, it
 * rejects every send and close as an invalid handle. Its error text comes from CopyErrorText,
 * which other services can use as well.
 */
#include "MidiService.h"

#include <cstring>

namespace {

// The service in place before any is installed: no devices.
class TNoMidiOutService : public TMidiOutService
{
public:
    uint32_t GetNumDevs() override { return 0; }
    // Every device id, the mapper included, gets mrNoDriver, since no driver stands behind this
    // service.
    uint32_t GetDevCaps(int32_t, TMidiOutCaps*, size_t) override { return mrNoDriver; }
    uint32_t Open(TMidiOutHandle*, int32_t, TMidiOutCallback, uintptr_t) override
    {
        return mrNoDriver;
    }
    uint32_t ShortMsg(TMidiOutHandle, uint32_t) override { return mrInvalidHandle; }
    uint32_t Close(TMidiOutHandle) override { return mrInvalidHandle; }
    uint32_t GetErrorText(uint32_t code, char* text, uint32_t length) override
    {
        return CopyErrorText(code, text, length);
    }
};

TNoMidiOutService NoService;
// Never null: SetMidiOutService puts NoService back for nullptr, so MidiOutService can always
// dereference it.
TMidiOutService* Installed = &NoService;

}

TMidiOutService& MidiOutService()
{
    return *Installed;
}

TMidiOutService* SetMidiOutService(TMidiOutService* service)
{
    TMidiOutService* previous = Installed;
    Installed = service ? service : &NoService;
    // The fallback is reported as nullptr, so a caller that reinstalls what it got back also
    // restores the fallback; the first install, for example, returns nullptr.
    return previous == &NoService ? nullptr : previous;
}

const char* MidiResultText(uint32_t code)
{
    switch (code) {
    case mrNoError:
        return "The MIDI call succeeded";
    case mrError:
        return "The MIDI device reported an unspecified error";
    case mrBadDeviceId:
        return "There is no MIDI output device with that number";
    case mrNotEnabled:
        return "The MIDI output driver is not enabled";
    case mrAllocated:
        return "The MIDI output device is already in use by another program";
    case mrInvalidHandle:
        return "The MIDI output device is not open";
    case mrNoDriver:
        return "No MIDI output driver is installed";
    case mrNoMem:
        return "There is not enough memory for the MIDI output device";
    case mrNotSupported:
        return "The MIDI output device does not support this function";
    case mrBadErrNum:
        return "The MIDI error number is out of range";
    case mrInvalidFlag:
        return "An invalid flag was passed to the MIDI output device";
    case mrInvalidParam:
        return "An invalid parameter was passed to the MIDI output device";
    case mrHandleBusy:
        return "The MIDI output device is busy on another thread";
    case mrInvalidAlias:
        return "The MIDI output device alias is not known";
    case mrUnprepared:
        return "The MIDI buffer was not prepared";
    case mrStillPlaying:
        return "The MIDI output device is still playing";
    case mrNoMap:
        return "There is no MIDI map for the output device";
    case mrNotReady:
        return "The MIDI output device is not ready";
    case mrNoDevice:
        return "No audio output is available for the built-in synthesizer";
    case mrInvalidSetup:
        return "No General MIDI SoundFont was found for the built-in synthesizer";
    case mrBadOpenMode:
        return "The MIDI output device cannot be opened in that mode";
    case mrDontContinue:
        return "The MIDI callback asked to stop";
    // Codes with no text here, such as 14 or 63, give nullptr, which CopyErrorText turns into
    // mrBadErrNum.
    default:
        return nullptr;
    }
}

uint32_t CopyErrorText(uint32_t code, char* text, uint32_t length)
{
    const char* message = MidiResultText(code);
    if (!message)
        return mrBadErrNum;
    // An unknown code is reported before the buffer is checked, so code 14 with a null buffer
    // gives mrBadErrNum, not mrInvalidParam.
    if (!text || length == 0)
        return mrInvalidParam;
    // strncpy leaves the copy unterminated when the text fills length - 1 characters, so the last
    // byte is set to the terminator; with length 1 the buffer becomes an empty string.
    std::strncpy(text, message, length - 1);
    text[length - 1] = '\0';
    return mrNoError;
}
