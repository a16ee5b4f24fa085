// SPDX-License-Identifier: MIT
#include "game/playsound.h"

#include <cmath>

#include "input/keyboard.h"
#include "sound/sound.h"
#include "support/gamestate.h"
#include "support/timer.h"

namespace game {

namespace {

// Makes the sounds of play one step at a time from counters in the shared game state, with a MIDI
// form and a tone form of each, chosen by sound::MidiClass. UpdatePlaySound moves the siren round
// its cycle and counts ExtraLifeCount and EatSoundCount down to 0, where those sounds end.
// HeldNote records the siren's sounding MIDI note, 0 for none, so that a note is sent only when it
// changes. EatBonusSound keeps its caller waiting until the sweep is over, while DeathSoundStep
// leaves the pacing to its caller and expects the steps in order from 0.
constexpr uint8_t kVelocity = 127;  // every effect's notes, on and off
constexpr uint16_t kSirenCycle = 24;
constexpr uint8_t kFrightNote = 69;
constexpr uint8_t kEatNote = 45;
constexpr uint8_t kBongo = 61;
constexpr uint8_t kExtraLifeNote = 81;
constexpr uint8_t kSnare = 38, kBassDrum = 35, kElectricSnare = 40, kCrash = 49;
// The dots left at which the siren rises.
constexpr uint16_t kFirstRise = 144;
constexpr uint16_t kSecondRise = 44;

void NoteOn(uint8_t channel, uint8_t note) { sound::MidiMessage3(sound::kMidiNoteOn, channel, note, kVelocity); }
void NoteOff(uint8_t channel, uint8_t note) { sound::MidiMessage3(sound::kMidiNoteOff, channel, note, kVelocity); }

// A bend that the formula of the death melody takes beyond the range is
// sent as the nearest end of it.
void BendWithin(uint8_t channel, int32_t value) {
    if (value < 0) value = 0;
    if (value > sound::kMidiBendMax) value = sound::kMidiBendMax;
    sound::MidiPitchBend(channel, static_cast<uint16_t>(value));
}

uint16_t NextSirenPhase() {
    SirenPhase = static_cast<uint16_t>((SirenPhase + 1) % kSirenCycle);
    return SirenPhase;
}

void MidiSiren() {
    const uint16_t p = NextSirenPhase();
    uint16_t bend;
    if (FrightenedCount > 0) {
        // Rises from 0 to 11 * 744 = 8184, just under the MIDI centre of 8192, twice in a cycle of
        // 24.
        bend = static_cast<uint16_t>((p % 12) * 744);
        if (HeldNote != kFrightNote) SwitchSirenNote(kFrightNote);
    } else {
        // Up to 356 * 11 = 3916, a peak of 341 * 12 = 4092 at phase 12, then down to 341 at phase
        // 23.
        bend = static_cast<uint16_t>(p < 12 ? 356 * p : 341 * (kSirenCycle - p));
        // With 100 dots left the target is 85. The fright note 69 and the empty value 0 lie below
        // all three targets, so the siren takes up its note again after a fright or a silence.
        const uint16_t target = DotsLeft >= kFirstRise ? 81 : DotsLeft >= kSecondRise ? 85 : 89;
        // The note only rises with the level's progress; it falls back
        // through the frightened form alone.
        if (HeldNote < target) SwitchSirenNote(target);
    }
    sound::MidiPitchBend(kSirenMidiChannel, bend);
}

void ToneSiren() {
    const uint16_t p = NextSirenPhase();
    uint32_t f;
    if (FrightenedCount > 0) {
        f = 440 - (p % 12) * 20u;  // 440 Hz falling to 220 Hz, twice a cycle
    } else {
        // A4 rising by semitones to A5 and back.
        f = sound::NoteFrequency(static_cast<uint8_t>(p <= 12 ? 69 + p : 93 - p));
        // The lower limit is tested first, since a count below 44 is also below 144. A tone of 440
        // Hz becomes 586 Hz here and 550 Hz in the other case.
        if (DotsLeft < kSecondRise) f = 4 * f / 3;
        else if (DotsLeft < kFirstRise) f = 5 * f / 4;
    }
    sound::PlayTone(kSirenTone, static_cast<uint16_t>(f), 11, 0);
}

void MidiExtraLife() {
    // Counts before use: started at 90, c runs from 89, where the note begins, to 0, where it
    // ends, and the bend climbs from 92 to 8280. The caller must make sure the count is above 0,
    // or it would wrap.
    const uint16_t c = --ExtraLifeCount;
    if (c == 0) NoteOff(kExtraLifeMidiChannel, kExtraLifeNote);
    if (c == kExtraLifeSteps - 1) NoteOn(kExtraLifeMidiChannel, kExtraLifeNote);
    sound::MidiPitchBend(kExtraLifeMidiChannel, static_cast<uint16_t>((kExtraLifeSteps - c) * 92));
}

void ToneExtraLife() {
    const uint16_t c = --ExtraLifeCount;
    if (c == 0) sound::PlayTone(kExtraLifeTone, 0, 0, 0);
    else sound::PlayTone(kExtraLifeTone, static_cast<uint16_t>(660 - (11 * c) / 3), 12, 2);  // 334 rising to 657 Hz
}

void MidiEating() {
    // A start value of 8 gives 7 first, the one count that begins the note; the drum joins at 4
    // and both end at 0.
    const uint16_t e = --EatSoundCount;
    if (e == 7) NoteOn(kEatMidiChannel, kEatNote);
    if (e == 4) NoteOn(kDrumChannel, kBongo);
    if (e == 0) {
        NoteOff(kDrumChannel, kBongo);
        NoteOff(kEatMidiChannel, kEatNote);
    }
}

void ToneEating() {
    const uint16_t e = --EatSoundCount;
    if (e == 0) sound::PlayTone(kEatTone, 0, 0, 0);
    else sound::PlayTone(kEatTone, static_cast<uint16_t>(48 * e + 220), 15, 1);  // falling from 556 Hz
}

void MidiDeathStep(uint16_t i) {
    if (i == 0) {
        NoteOn(kSirenMidiChannel, kFrightNote);
        // One above the top of MIDI's 14-bit range, so BendWithin brings it down to kMidiBendMax.
        BendWithin(kSirenMidiChannel, 16384);
    } else if (i <= 120) {
        // The sine can carry the falling line below zero: step 120 gives 48 less about 3,146,
        // which BendWithin sends as 0.
        BendWithin(kSirenMidiChannel, 12288 - 102 * i + static_cast<int32_t>(4096 * std::sin(i / 2.5)));
    } else if (i == 125) {
        NoteOff(kSirenMidiChannel, kFrightNote);
        NoteOn(kDrumChannel, kSnare);
        sound::MidiPitchBend(kSirenMidiChannel, 0);
    } else if (i == 135) {
        NoteOff(kDrumChannel, kSnare);
        NoteOn(kDrumChannel, kBassDrum);
        NoteOn(kDrumChannel, kElectricSnare);
    } else if (i == 170) {
        NoteOn(kDrumChannel, kCrash);
    } else if (i == 180) {
        for (uint8_t drum : {kSnare, kBassDrum, kElectricSnare, kCrash}) NoteOff(kDrumChannel, drum);
    }
}

void ToneDeathStep(uint16_t i) {
    if (i <= 120) {
        // Falling from 880 Hz with a wobble of 220 Hz.
        const int32_t f = 880 - 5 * i + static_cast<int32_t>(220 * std::sin(i / 2.0));
        // The formula cannot fall below 880 - 600 - 220 = 60, so the cast never meets a negative
        // value.
        sound::PlayTone(kSirenTone, static_cast<uint16_t>(f), 11, 0);
    } else if (i == 125 || i == 145) {
        sound::PlayTone(kSirenTone, 55, 15, 0);
    } else if (i == 135 || i == 155) {
        sound::PlayTone(kSirenTone, 0, 0, 0);
    }
}

}  // namespace

void SilenceSound() {
    sound::SilenceAll();
    HeldNote = 0;
}

void SwitchSirenNote(uint16_t note) {
    // The old note must be ended before HeldNote is overwritten, as nothing else remembers it.
    if (HeldNote > 0) NoteOff(kSirenMidiChannel, static_cast<uint8_t>(HeldNote));
    HeldNote = note;
    NoteOn(kSirenMidiChannel, static_cast<uint8_t>(note));
}

void UpdatePlaySound(uint16_t phase) {
    if (!SoundOn) return;
    const bool midi = sound::MidiClass;
    // The siren moves on even phases alone: with four phases to a cycle, its 24 positions last 12
    // cycles. The other two sounds advance on every step.
    if (phase % 2 == 0) midi ? MidiSiren() : ToneSiren();
    if (ExtraLifeCount > 0) midi ? MidiExtraLife() : ToneExtraLife();
    if (EatSoundCount > 0) midi ? MidiEating() : ToneEating();
}

void StartEatSound() { EatSoundCount = sound::Device == sound::kSpeaker ? 6 : 8; }

void EatBonusSound() {
    if (!SoundOn) {
        // The pause is kept without sound, so play still stops for a moment.
        support::WaitSteps(90);
        return;
    }
    // Clears HeldNote too, because the sweep uses the siren's channel and the siren has to start
    // its note afresh afterwards.
    SilenceSound();
    support::TickCounter = 0;
    const int16_t stepTicks = static_cast<int16_t>(support::StepTicks);
    if (sound::MidiClass) {
        NoteOn(kSirenMidiChannel, kFrightNote);
        uint16_t b = 0;  // 0, 260, ..., 16,380 over 64 steps
        do {
            if (support::TakeTicks(stepTicks)) {
                sound::MidiPitchBend(kSirenMidiChannel, b);
                b = static_cast<uint16_t>(b + 260);
            }
            input::PollPlayKeys();
            // Leaves the loop but not the function, so the NoteOff below still ends the note.
            if (!SoundOn) break;
        } while (b <= sound::kMidiBendMax);
        NoteOff(kSirenMidiChannel, kFrightNote);
    } else {
        uint16_t f = 110;  // 110, 135, ..., 1,735 Hz over 66 steps; the last is left to the siren
        do {
            if (support::TakeTicks(stepTicks)) {
                sound::PlayTone(kSirenTone, f, 15, 0);
                f = static_cast<uint16_t>(f + 25);
            }
            input::PollPlayKeys();
            if (!SoundOn) break;
        } while (f < 1760);
    }
}

void DeathSoundStep(uint16_t step) {
    if (sound::MidiClass) MidiDeathStep(step);
    else ToneDeathStep(step);
    input::PollPlayKeys();
    // The key poll may just have switched the sound off, so what this step started is silenced at
    // once.
    if (!SoundOn) sound::SilenceAll();
}

}  // namespace game
