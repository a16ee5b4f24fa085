// SPDX-License-Identifier: MIT
// The sounds of play: the siren and its frightened form, the eating sound,
// the extra-life call, the sweep after a bonus and the death melody, on the
// MIDI devices as notes and bends, on the tone devices as tones.
#pragma once

#include <cstdint>

namespace game {

// Effect channels of the MIDI devices, and the tone channels with their
// priorities on the speaker.
constexpr uint8_t kEatMidiChannel = 4;
constexpr uint8_t kSirenMidiChannel = 5;
constexpr uint8_t kExtraLifeMidiChannel = 6;
constexpr uint8_t kDrumChannel = 9;
constexpr uint8_t kSirenTone = 0;  // also the bonus sweep and the death melody
constexpr uint8_t kEatTone = 1;
constexpr uint8_t kExtraLifeTone = 2;

constexpr uint16_t kExtraLifeSteps = 90;
constexpr uint16_t kDeathSoundSteps = 181;  // death steps 0 to 180

// SilenceAll, and the siren holds no note any more.
void SilenceSound();
// Ends the siren's held note on channel 5 and holds `note`.
void SwitchSirenNote(uint16_t note);
// The sounds of one granted play step: siren (on steps of even `phase`, the
// step's phase within the level's cycle), extra life, eating.
void UpdatePlaySound(uint16_t phase);
// Starts the eating sound of a dot or power pellet: 6 steps on the speaker,
// 8 on every other device.
void StartEatSound();
// The sweep and pause after a bonus or a frightened ghost is eaten; returns
// when it is over.
void EatBonusSound();
// The sound of death step `step` (0 to 180), then the keys.
void DeathSoundStep(uint16_t step);

}  // namespace game
