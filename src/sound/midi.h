// SPDX-License-Identifier: MIT
// The MPU-401 compatible interface in UART mode (data port BasePort, status
// and command port BasePort + 1) and the MIDI messages of the program.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sound {

constexpr uint8_t kMidiNoteOff = 0x80;
constexpr uint8_t kMidiNoteOn = 0x90;
constexpr uint8_t kMidiControl = 0xB0;
constexpr uint8_t kMidiProgram = 0xC0;
constexpr uint8_t kMidiBendCentre = 64;  // high byte of the 8192 "no bend"
constexpr uint16_t kMidiBendMax = 16383;

// The channels that the effects bend, and so the ones the bend range reaches.
inline constexpr uint8_t BentChannels[2] = {5, 6};

void MidiWaitReady();
void MidiCommand(uint8_t byte);
void MidiData(uint8_t byte);
bool MidiReadAck();
bool ResetMidi();
void MidiMessage2(uint8_t status, uint8_t channel, uint8_t data);
void MidiMessage3(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2);
void MidiNotesOff(uint8_t channel);
// value 0 to 16,383, 8192 = no bend.
void MidiPitchBend(uint8_t channel, uint16_t value);
// Sets a registered parameter on one channel: six control changes.
void MidiSetParameter(uint8_t channel, uint16_t number, uint16_t value);
// The pitch-bend sensitivity of the bent channels (BentChannels).
void MidiBendRange(uint8_t semitones);
void SysexHeader();
void SysexSet(uint32_t address, const uint8_t* bytes, uint16_t count);
void SysexEnd();
// Shows 20 characters on the MT-32 display; a shorter text is filled with
// blanks.
void Mt32DisplayText(const platform::Text& text);

}  // namespace sound
