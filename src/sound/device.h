// SPDX-License-Identifier: MIT
// The one sound device of the run: its table, the choice at start-up from the
// command line or by autodetection, the state every sound operation reads,
// and the exit procedure that leaves the device silent.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "support/datafile.h"

namespace sound {

enum SoundDevice : uint8_t {
    kNoSound = 0,
    kSpeaker = 1,
    kTandy = 2,
    kCms = 3,
    kAdlib = 4,
    kGeneralMidi = 5,
    kMt32 = 6,
    kCustomMidi = 7,
};
constexpr uint8_t kDeviceCount = 8;

struct SoundDeviceRow {
    const char* switchText;  // at most 10 characters
    const char* name;        // at most 20 characters
    uint8_t portList;        // 0: none; otherwise the number of its PortList
    uint16_t defaultPort;
};

// One row per device, in value order.
inline constexpr SoundDeviceRow SoundDeviceTable[kDeviceCount] = {
    {"/auto", "None/AutoDetect", 0, 0x0000},
    {"/speaker", "PC Speaker", 0, 0x0061},
    {"/tandysoun", "Tandy/PCJr", 0, 0x00C0},
    {"/cms", "C/MS or Game Blaster", 1, 0x0220},
    {"/adlib", "Adlib", 0, 0x0388},
    {"/gm", "General MIDI", 2, 0x0330},
    {"/mt32", "Roland MT32/SC100", 2, 0x0330},
    {"/midi", "Custom MIDI", 2, 0x0330},
};

// The base ports a switch may name after a colon, in search order; a 0
// entry ends a shorter list.  List n is PortList[n - 1].
constexpr uint8_t kPortListLength = 12;
inline constexpr uint16_t PortList[2][kPortListLength] = {
    {0x200, 0x210, 0x220, 0x240, 0x250, 0},
    {0x220, 0x230, 0x240, 0x250, 0x300, 0x320, 0x330, 0x332, 0x334, 0x336, 0x340, 0x350},
};

// What one tone channel asks of the speaker's single voice.
struct SpeakerChannel {
    uint16_t frequency;  // hertz, 0 = silent
    uint16_t priority;
};

// ---- the device state
extern SoundDevice Device;
extern uint16_t BasePort;
extern bool MidiClass;    // Device is 5, 6 or 7
extern bool SoundActive;  // between StartSound and StopSound
extern support::DataBlock PatchBlock;
extern uint8_t* CmsOctaveShadow;  // C/MS only: 12 heap bytes, the first six used
extern SpeakerChannel SpeakerChannels[3];
// The exit procedure in force before SoundExit.
extern platform::ExitProcedure PreviousExitProc;

// Puts every global of the sound unit back to its start value.
void ResetSound();

constexpr uint16_t kCmsShadowBytes = 12;

void InitSound();
bool ParseSoundSwitches();
bool SelectDevice(SoundDevice device, uint16_t port);
bool DetectAdlib();
bool DetectTandy();
void SoundExit();

// Byte `index` of the loaded patch file; 0 where the file is too short to
// hold it (a patch file is never read past its end).
uint8_t PatchByte(uint16_t index);

}  // namespace sound
