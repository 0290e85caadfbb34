#pragma once

#include <cstdint>

// The packed short MIDI message every sender and receiver of the output service shares: the
// status byte in bits 0-7, the first data byte in bits 8-15, the second in bits 16-23.

// Kinds of channel message: the high nibble of the status byte; the low nibble is the channel.
constexpr uint8_t MidiNoteOff = 0x80;
constexpr uint8_t MidiNoteOn = 0x90;
constexpr uint8_t MidiKeyPressure = 0xA0;
constexpr uint8_t MidiControlChange = 0xB0;
constexpr uint8_t MidiProgramChange = 0xC0;
constexpr uint8_t MidiChannelPressure = 0xD0;
constexpr uint8_t MidiPitchBend = 0xE0;
// Status bytes from here on are system messages, which belong to no channel.
constexpr uint8_t MidiSystem = 0xF0;

struct TShortMsg
{
    uint8_t Status = 0;
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;

    constexpr uint8_t Kind() const { return static_cast<uint8_t>(Status & 0xF0); }
    constexpr int Channel() const { return Status & 0x0F; }
    // Status bytes have the top bit set; anything below is a stray data byte.
    constexpr bool IsStatus() const { return Status >= 0x80; }
    constexpr bool IsChannelMessage() const { return IsStatus() && Status < MidiSystem; }
    constexpr bool IsNote() const { return Kind() == MidiNoteOn || Kind() == MidiNoteOff; }
    // Program change and channel pressure carry one data byte, the others two.
    constexpr bool HasData2() const
    {
        return Kind() != MidiProgramChange && Kind() != MidiChannelPressure;
    }
};

constexpr uint32_t PackShortMsg(uint8_t status, uint8_t data1, uint8_t data2)
{
    return uint32_t { status } | uint32_t { data1 } << 8 | uint32_t { data2 } << 16;
}

constexpr uint32_t PackShortMsg(TShortMsg message)
{
    return PackShortMsg(message.Status, message.Data1, message.Data2);
}

// The top byte of a packed message is unused and ignored.
constexpr TShortMsg UnpackShortMsg(uint32_t message)
{
    return { static_cast<uint8_t>(message & 0xFF), static_cast<uint8_t>((message >> 8) & 0xFF),
        static_cast<uint8_t>((message >> 16) & 0xFF) };
}
