// SPDX-License-Identifier: MIT
#include "sound/midi.h"

#include "sound/device.h"

namespace sound {

namespace {
constexpr uint8_t kStatusBusy = 0x40;    // set: the interface cannot take a byte yet
constexpr uint8_t kStatusNoData = 0x80;  // clear: a byte waits on the data port
constexpr uint8_t kAck = 0xFE;
constexpr uint8_t kCommandReset = 0xFF;
constexpr uint8_t kCommandUart = 0x3F;
constexpr int kStatusReads = 255;
constexpr int kAckReads = 32;

uint16_t StatusPort() { return static_cast<uint16_t>(BasePort + 1); }
}  // namespace

void MidiWaitReady() {
    for (int i = 0; i < kStatusReads; ++i)
        if ((platform::In8(StatusPort()) & kStatusBusy) == 0) return;
}

void MidiCommand(uint8_t byte) {
    MidiWaitReady();
    platform::Out8(StatusPort(), byte);
}

void MidiData(uint8_t byte) {
    MidiWaitReady();
    platform::Out8(BasePort, byte);
}

bool MidiReadAck() {
    for (int attempt = 0; attempt < kAckReads; ++attempt) {
        for (int i = 0; i < kStatusReads; ++i)
            if ((platform::In8(StatusPort()) & kStatusNoData) == 0) break;
        if (platform::In8(BasePort) == kAck) return true;
    }
    return false;
}

bool ResetMidi() {
    MidiCommand(kCommandReset);
    if (!MidiReadAck()) return false;
    MidiCommand(kCommandUart);
    return MidiReadAck();
}

void MidiMessage2(uint8_t status, uint8_t channel, uint8_t data) {
    MidiData(static_cast<uint8_t>((status & 0xF0) | (channel & 0x0F)));
    MidiData(data);
}

void MidiMessage3(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2) {
    MidiData(static_cast<uint8_t>((status & 0xF0) | (channel & 0x0F)));
    MidiData(data1);
    MidiData(data2);
}

void MidiNotesOff(uint8_t channel) { MidiMessage3(kMidiControl, channel, 123, 0); }

void MidiPitchBend(uint8_t channel, uint16_t value) {
    MidiData(static_cast<uint8_t>(0xE0 | (channel & 0x0F)));
    MidiData(static_cast<uint8_t>(value & 0x7F));
    MidiData(static_cast<uint8_t>(value >> 7));
}

void MidiSetParameter(uint8_t channel, uint16_t number, uint16_t value) {
    // Each pair goes out as a whole control change with its own status byte,
    // so that the receiving channel is never in doubt.
    const uint8_t pairs[6][2] = {
        {100, static_cast<uint8_t>(number & 0xFF)},
        {101, static_cast<uint8_t>(number >> 8)},
        {6, static_cast<uint8_t>(value & 0xFF)},
        {38, static_cast<uint8_t>(value >> 8)},
        {100, 127},
        {101, 127},  // the null parameter: later data entry changes nothing
    };
    for (const auto& pair : pairs) MidiMessage3(kMidiControl, channel, pair[0], pair[1]);
}

void MidiBendRange(uint8_t semitones) {
    // Registered parameter 0, the pitch-bend sensitivity: semitones and 0 cents.
    // Only the channels that the effects bend need it.
    for (uint8_t channel : BentChannels) MidiSetParameter(channel, 0, semitones);
}

void SysexHeader() {
    for (uint8_t b : {0xF0, 0x41, 0x10, 0x16}) MidiData(b);  // Roland, device 0x10, MT-32
}

void SysexSet(uint32_t address, const uint8_t* bytes, uint16_t count) {
    MidiData(0x12);  // data set
    const uint8_t a[3] = {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                          static_cast<uint8_t>(address)};
    uint32_t sum = 0;
    for (uint8_t b : a) {
        MidiData(b);
        sum += b;
    }
    for (uint16_t i = 0; i < count; ++i) {
        MidiData(bytes[i]);
        sum += bytes[i];
    }
    MidiData(static_cast<uint8_t>((128 - sum % 128) % 128));
}

void SysexEnd() { MidiData(0xF7); }

void Mt32DisplayText(const platform::Text& text) {
    constexpr uint8_t kDisplayChars = 20;
    uint8_t buffer[kDisplayChars];
    for (uint8_t i = 0; i < kDisplayChars; ++i) buffer[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    SysexHeader();
    SysexSet(0x200000, buffer, kDisplayChars);  // the MT-32 display
    SysexEnd();
}

}  // namespace sound
