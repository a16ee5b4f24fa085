// SPDX-License-Identifier: MIT
// The music player: a piece of side-by-side tracks of one-byte events, read
// from a ".DAT" file and stepped once per 120 Hz step, on the tone devices
// through PlayTone and on the MIDI devices through note messages.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace sound {

struct MusicTrack {
    static constexpr uint16_t kHeapBytes = 40;  // its size on the heap
    uint8_t channel = 0;                        // the played channel
    uint8_t instrument = 0;                     // patch table index; 255 - instrument is the speaker priority
    uint16_t length = 0;
    MusicTrack* next = nullptr;
    uint8_t note = 0;  // the last note started, 0 after a restart
    uint8_t wait = 0;  // rows left before the next events
    bool playing = false;
    uint16_t volume = 15;
    const uint8_t* position = nullptr;
    uint8_t* data = nullptr;  // `length` heap bytes
};

struct Music {
    uint8_t trackCount = 0;
    uint16_t rowSteps = 0;   // extra steps each row lasts
    uint16_t countdown = 0;  // steps left before the next row
    MusicTrack* tracks = nullptr;
};

// The game's theme, loaded from THEME.DAT at start-up.
extern Music Theme;

// The frequency in whole hertz of MIDI notes 21 to 119.
constexpr uint8_t kLowestNote = 21;
constexpr uint8_t kHighestNote = 119;
inline constexpr uint16_t NoteFrequencyTable[kHighestNote - kLowestNote + 1] = {
    28,   29,   31,                                                          // 21-23
    32,   34,   37,   39,   42,   44,   46,   49,   52,   55,   58,   62,    // 24-35
    65,   70,   73,   78,   82,   87,   93,   98,   104,  110,  117,  123,   // 36-47
    131,  139,  147,  156,  165,  175,  185,  196,  208,  220,  233,  247,   // 48-59
    262,  277,  294,  311,  330,  349,  370,  392,  415,  440,  466,  494,   // 60-71
    523,  554,  587,  622,  659,  698,  740,  784,  831,  880,  932,  987,   // 72-83
    1047, 1109, 1175, 1245, 1329, 1397, 1480, 1568, 1661, 1760, 1865, 1976,  // 84-95
    2093, 2217, 2349, 2489, 2637, 2794, 2960, 3136, 3322, 3520, 3729, 3951,  // 96-107
    4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902,  // 108-119
};
// The note's frequency; 0 (silence) for a note outside 21 to 119.
constexpr uint16_t NoteFrequency(uint8_t note) {
    return note >= kLowestNote && note <= kHighestNote ? NoteFrequencyTable[note - kLowestNote] : 0;
}

// The note-on velocity of each track volume: the volume times 8.4, truncated.
inline constexpr uint8_t VelocityOfVolume[16] = {0, 8, 16, 25, 33, 42, 50, 58, 67, 75, 84, 92, 100, 109, 117, 125};

void MusicLoad(Music& music, const platform::Text& name);
void MusicRestart(Music& music);
bool MusicStep(Music& music);
void MusicFree(Music& music);

}  // namespace sound
