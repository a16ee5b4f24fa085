// SPDX-License-Identifier: MIT
// The device-independent tone operations and the drivers of the three simple
// tone devices: the PC speaker, the Tandy/PCjr SN76489 and the C/MS card's
// two SAA1099 chips.
#pragma once

#include <cstdint>

namespace sound {

// The SAA1099 note value at position i/128 of the octave 489 Hz to 978 Hz.
inline constexpr uint8_t CmsNoteTable[128] = {
    0,   3,   7,   11,  15,  19,  23,  27,  31,  34,  38,  41,  45,  48,  51,  55,  58,  61,  64,  66,  69,  72,
    75,  77,  80,  83,  86,  88,  91,  94,  96,  99,  102, 104, 107, 109, 112, 114, 116, 119, 121, 123, 125, 128,
    130, 132, 134, 136, 138, 141, 143, 145, 147, 149, 151, 153, 155, 157, 159, 161, 162, 164, 166, 168, 170, 172,
    174, 175, 177, 179, 181, 182, 184, 186, 188, 189, 191, 193, 194, 196, 197, 199, 200, 202, 203, 205, 206, 208,
    209, 210, 212, 213, 214, 216, 217, 218, 219, 221, 222, 223, 225, 226, 227, 228, 229, 231, 232, 233, 234, 235,
    236, 237, 239, 240, 241, 242, 243, 244, 245, 246, 247, 249, 250, 251, 252, 253, 254, 255,
};

constexpr uint8_t kToneChannels = 3;

// Sounds (frequency in hertz) or silences (frequency 0) tone channel 0, 1 or
// 2 on devices 1 to 4; nothing on the others or on another channel.  The
// priority matters on the speaker only.
void PlayTone(uint8_t channel, uint16_t frequency, uint8_t volume, uint16_t priority);
void SilenceAll();
void StartSound();
void StopSound();

void SpeakerTone(uint16_t divisor);
void TandyTone(uint8_t channel, uint16_t divider, uint8_t attenuation);
void CmsWrite(uint16_t chipPort, uint8_t reg, uint8_t value);
void CmsResetChip(uint16_t chipPort);
void CmsReset();
void CmsNote(uint8_t channel, uint8_t note, uint8_t octave, uint8_t left, uint8_t right);

}  // namespace sound
