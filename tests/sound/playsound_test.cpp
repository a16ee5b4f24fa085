// SPDX-License-Identifier: MIT
// The sounds of play: the siren and its rises, the eating sound, the
// extra-life call, the bonus sweep and the death melody, as tones and as
// MIDI messages.
#include <gtest/gtest.h>

#include "support/gamestate.h"
#include "game/playsound.h"
#include "harness/harness.h"
#include "support/assets.h"
#include "video/font.h"
#include "sound_fixture.h"
#include "support/timer.h"

namespace {

using namespace sound;
using soundtest::From;
using soundtest::UseDevice;
using Midi = std::vector<uint8_t>;

// Puts the global play state back to the opening of a level, because the counters outlive a test
// and some tests call this twice in one run. SoundOn is set here, so a test that wants silence
// must clear it afterwards.
void StartPlay(SoundDevice device, uint16_t port) {
    UseDevice(device, port);
    StartSound();
    game::SoundOn = true;
    game::SirenPhase = 0;
    game::HeldNote = 0;
    game::EatSoundCount = 0;
    game::ExtraLifeCount = 0;
    game::FrightenedCount = 0;
    game::DotsLeft = 244;
}

// A bend is a 14-bit value sent as two 7-bit halves, low half first: 356 is 2 * 128 + 100, so the
// data bytes are 100 and 2. The value must not exceed 16383.
Midi Bend(uint8_t channel, uint16_t value) {
    return {uint8_t(0xE0 | channel), uint8_t(value & 0x7F), uint8_t(value >> 7)};
}
Midi On(uint8_t channel, uint8_t note) { return {uint8_t(0x90 | channel), note, 127}; }
// The play sounds release a note with velocity 127, the same as they strike it with.
Midi Off(uint8_t channel, uint8_t note) { return {uint8_t(0x80 | channel), note, 127}; }
// Joins messages in the order given, so a comparison with the result checks the order of sending
// too.
Midi Cat(std::initializer_list<Midi> parts) {
    Midi m;
    for (const Midi& p : parts) m.insert(m.end(), p.begin(), p.end());
    return m;
}

// The frequencies that one tone channel is given, step by step; odd phases
// keep the siren out of it.
std::vector<uint16_t> ToneSteps(uint8_t channel, int steps) {
    std::vector<uint16_t> f;
    for (int i = 0; i < steps; ++i) {
        // The frequency is read back from the speaker's channel table after each step, so this
        // helper is for tests that run on the speaker.
        game::UpdatePlaySound(1);
        f.push_back(SpeakerChannels[channel].frequency);
    }
    return f;
}

TEST(EatingSound, FiveTonesOnTheSpeakerSevenElsewhere) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kSpeaker, 0x61);
        game::StartEatSound();
        // The count is one more than the tones, because the last step is the one that silences the
        // channel. On the speaker, 460 Hz falls by 48 four times to 268, the sixth step gives 0,
        // and the seventh finds nothing to do.
        EXPECT_EQ(game::EatSoundCount, 6);
        EXPECT_EQ(ToneSteps(game::kEatTone, 7), std::vector<uint16_t>({460, 412, 364, 316, 268, 0, 0}));
        EXPECT_EQ(soundtest::SpeakerDivisor(pc.host()), 0);

        // On the Tandy chip: seven tones from 556 Hz on voice 1, then silence.
        StartPlay(kTandy, 0xC0);
        game::StartEatSound();
        EXPECT_EQ(game::EatSoundCount, 8);
        const auto s = From(pc.host());
        // Nine steps for a count of eight: the ninth must add no bytes to the capture.
        for (int i = 0; i < 9; ++i) game::UpdatePlaySound(1);
        std::vector<uint8_t> expected;
        for (uint16_t f : {556, 508, 460, 412, 364, 316, 268}) {
            // For 556 Hz the divider is 201, or 0xC9, so the bytes are 0xA9, 0x0C and 0xB0, the
            // last being full volume on voice 1.
            const uint16_t divider = static_cast<uint16_t>(111861 / f);
            expected.insert(expected.end(), {uint8_t(0xA0 | (divider & 0x0F)), uint8_t(divider >> 4), 0xB0});
        }
        expected.insert(expected.end(), {0xA0, 0x00, 0xBF});
        EXPECT_EQ(s.To(0xC0), expected);
    });
}

// The same count of eight runs on MIDI, but its steps strike and release notes instead of changing
// a pitch. The bass starts on the first step, the bongo on the fourth, and the eighth releases
// both, the bongo first. Channel 9, counted from zero, is the percussion channel.
TEST(EatingSound, MidiStrikesTheBassAndTheBongo) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kGeneralMidi, 0x330);
        game::StartEatSound();
        std::vector<Midi> steps;
        for (int i = 0; i < 9; ++i) {
            const auto s = From(pc.host());
            game::UpdatePlaySound(1);
            steps.push_back(s.To(0x330));
        }
        EXPECT_EQ(steps[0], On(4, 45));
        EXPECT_EQ(steps[3], On(9, 61));
        EXPECT_EQ(steps[7], Cat({Off(9, 61), Off(4, 45)}));
        for (int i : {1, 2, 4, 5, 6, 8}) EXPECT_TRUE(steps[i].empty()) << i;
    });
}

// The lowest and highest siren tone over one cycle of 24 siren steps.
std::pair<uint16_t, uint16_t> SirenRange() {
    // The extremes start reversed, so the first tone replaces both. Twenty-four steps cover the
    // whole rise and fall, which makes the result independent of the phase at which the call
    // begins.
    uint16_t low = 0xFFFF, high = 0;
    for (int i = 0; i < 24; ++i) {
        game::UpdatePlaySound(0);
        low = std::min(low, SpeakerChannels[0].frequency);
        high = std::max(high, SpeakerChannels[0].frequency);
    }
    return {low, high};
}

TEST(Siren, TheToneRisesAt143And43DotsLeft) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kSpeaker, 0x61);
        struct Case {
            uint16_t dots, frightened, low, high;
        };
        // The cases sit on both sides of each threshold: 144 dots keep the first range and 143
        // raise it, 44 keep the second and 43 raise it again. While the ghosts are frightened, the
        // range is 220 to 440 Hz with 244 dots as well as with 43.
        for (const Case& c :
             {Case{244, 0, 440, 880}, Case{144, 0, 440, 880}, Case{143, 0, 550, 1100}, Case{44, 0, 550, 1100},
              Case{43, 0, 586, 1173}, Case{1, 0, 586, 1173}, Case{244, 1, 220, 440}, Case{43, 2, 220, 440}}) {
            game::DotsLeft = c.dots;
            game::FrightenedCount = c.frightened;
            EXPECT_EQ(SirenRange(), std::make_pair(c.low, c.high)) << c.dots << " dots, frightened " << c.frightened;
        }
        // Only steps of even phase move the siren.
        const uint16_t phase = game::SirenPhase;
        // Phase 3 is odd, so the siren's own counter must stay where it was.
        game::UpdatePlaySound(3);
        EXPECT_EQ(game::SirenPhase, phase);
    });
}

// The phase advances before the tone is chosen, so the first tone is 466 Hz, a semitone above 440.
// Twelve semitones reach 880 on the twelfth step, and then the same tones come back down.
TEST(Siren, TheFirstStepsOfTheToneSiren) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kSpeaker, 0x61);
        std::vector<uint16_t> f;
        for (int i = 0; i < 14; ++i) {
            game::UpdatePlaySound(2);
            f.push_back(SpeakerChannels[0].frequency);
        }
        EXPECT_EQ(f, std::vector<uint16_t>({466, 494, 523, 554, 587, 622, 659, 698, 740, 784, 831, 880, 831, 784}));
        // The last tone is still sounding: 1,193,181 div 784 = 1521.
        EXPECT_EQ(soundtest::SpeakerDivisor(pc.host()), 1193181 / 784);
    });
}

TEST(Siren, MidiNoteFollowsTheDotsAndTheFright) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kGeneralMidi, 0x330);
        struct Case {
            uint16_t dots, frightened;
            Midi bytes;  // of the next siren step
        };
        // The siren phase runs 1, 2, 3, ...: bends 356 p, or 744 p when frightened.
        const Case cases[] = {
            {150, 0, Cat({On(5, 81), Bend(5, 356)})},
            {144, 0, Bend(5, 712)},
            {143, 0, Cat({Off(5, 81), On(5, 85), Bend(5, 1068)})},
            {43, 0, Cat({Off(5, 85), On(5, 89), Bend(5, 1424)})},
            {43, 1, Cat({Off(5, 89), On(5, 69), Bend(5, 3720)})},
            {43, 1, Bend(5, 4464)},
            {43, 0, Cat({Off(5, 69), On(5, 89), Bend(5, 2492)})},
            {200, 0, Bend(5, 2848)},  // never falls back with the count
        };
        // Each case starts from the note that the case before it left held, so the table must run
        // in order. A change of note is sent as off, on, bend; an unchanged note gets the bend
        // alone. The phase counts on through a fright: steps 5 and 6 bend by 744 * 5 = 3720 and
        // 744 * 6 = 4464, and step 7 returns to 356 * 7 = 2492.
        for (const Case& c : cases) {
            game::DotsLeft = c.dots;
            game::FrightenedCount = c.frightened;
            const auto s = From(pc.host());
            game::UpdatePlaySound(0);
            EXPECT_EQ(s.To(0x330), c.bytes) << c.dots << " dots, frightened " << c.frightened;
        }
        // Silenced, the siren holds nothing and strikes its note again.
        game::SilenceSound();
        EXPECT_EQ(game::HeldNote, 0);
        // Captured after SilenceSound, so its own messages stay out of the comparison. With no
        // note held, the dots choose afresh and 200 gives note 81 again, while the phase was not
        // reset: 356 * 9 = 3204.
        const auto s = From(pc.host());
        game::UpdatePlaySound(0);
        EXPECT_EQ(s.To(0x330), Cat({On(5, 81), Bend(5, 3204)}));  // the note of 200 dots
    });
}

TEST(ExtraLife, RisingCallOnTonesAndOnMidi) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kSpeaker, 0x61);
        game::ExtraLifeCount = game::kExtraLifeSteps;
        // Ninety steps are 89 tones and a final silence, which is why the sorted check below
        // leaves out the last element.
        const std::vector<uint16_t> f = ToneSteps(game::kExtraLifeTone, 90);
        EXPECT_EQ(f.front(), 334);
        EXPECT_EQ(f[88], 657);
        EXPECT_EQ(f.back(), 0);
        EXPECT_TRUE(std::is_sorted(f.begin(), f.end() - 1));

        StartPlay(kGeneralMidi, 0x330);
        game::ExtraLifeCount = game::kExtraLifeSteps;
        std::vector<Midi> steps;
        // One step more than the call has, to show that it ends. The bend grows by 92 a step, so
        // the ninetieth carries 92 * 90 = 8280, and it is still sent after the note has been
        // released.
        for (int i = 0; i < 91; ++i) {
            const auto s = From(pc.host());
            game::UpdatePlaySound(1);
            steps.push_back(s.To(0x330));
        }
        EXPECT_EQ(steps[0], Cat({On(6, 81), Bend(6, 92)}));
        EXPECT_EQ(steps[1], Bend(6, 184));
        EXPECT_EQ(steps[89], Cat({Off(6, 81), Bend(6, 8280)}));
        EXPECT_TRUE(steps[90].empty());
    });
}

// With the sound off, StartEatSound still sets its counter, but UpdatePlaySound returns with both
// counters and the siren phase unchanged. Phase 0 is passed because an even phase would otherwise
// have moved the siren.
TEST(PlaySound, NothingMovesWhileTheSoundIsOff) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kGeneralMidi, 0x330);
        game::SoundOn = false;
        game::StartEatSound();
        game::ExtraLifeCount = 5;
        const auto s = From(pc.host());
        game::UpdatePlaySound(0);
        EXPECT_TRUE(s.To(0x330).empty());
        EXPECT_EQ(game::EatSoundCount, 8);
        EXPECT_EQ(game::ExtraLifeCount, 5);
        EXPECT_EQ(game::SirenPhase, 0);
    });
}

TEST(DeathSound, ToneMelodyAndPulses) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kSpeaker, 0x61);
        // The vector has 181 entries for indexes up to 180, so kDeathSoundSteps must not be larger
        // than that.
        std::vector<uint16_t> f(181, 0xFFFF);
        for (uint16_t i = 0; i < game::kDeathSoundSteps; ++i) {
            // 0xFFFF separates a step that leaves the channel alone from one that sets it to 0.
            // Without the marker, step 121 would seem to repeat the 213 Hz of step 120.
            SpeakerChannels[0].frequency = 0xFFFF;  // marks the steps that play nothing
            game::DeathSoundStep(i);
            f[i] = SpeakerChannels[0].frequency;
        }
        EXPECT_EQ(std::vector<uint16_t>(f.begin(), f.begin() + 5), std::vector<uint16_t>({880, 980, 1055, 1084, 1060}));
        EXPECT_EQ(f[10], 620);
        EXPECT_EQ(f[120], 213);
        // After the melody, 55 Hz is switched on at steps 125 and 145 and off ten steps later each
        // time; the steps between do not touch the channel.
        for (int i : {125, 145}) EXPECT_EQ(f[i], 55) << i;
        for (int i : {135, 155}) EXPECT_EQ(f[i], 0) << i;
        for (int i : {121, 124, 126, 134, 150, 170, 180}) EXPECT_EQ(f[i], 0xFFFF) << i;
    });
}

// On MIDI the melody is one held note bent up and down, and a bend outside 0 to 16383 is clamped
// to the nearer end. An unclamped 16384 would not fit the two 7-bit data bytes.
TEST(DeathSound, MidiBendsKeepToTheRangeAndTheDrumsFollow) {
    harness::Pc pc;
    pc.Run([&] {
        StartPlay(kGeneralMidi, 0x330);
        std::vector<Midi> steps;
        for (uint16_t i = 0; i < game::kDeathSoundSteps; ++i) {
            const auto s = From(pc.host());
            game::DeathSoundStep(i);
            steps.push_back(s.To(0x330));
        }
        EXPECT_EQ(steps[0], Cat({On(5, 69), Bend(5, 16383)}));  // asked 16,384: the top of the range
        EXPECT_EQ(steps[1], Bend(5, 13781));
        EXPECT_EQ(steps[2], Bend(5, 15022));
        EXPECT_EQ(steps[3], Bend(5, 15799));
        EXPECT_EQ(steps[4], Bend(5, 15974));
        for (int i : {89, 92, 104, 109, 118, 120}) EXPECT_EQ(steps[i], Bend(5, 0)) << i;  // below 0: the bottom
        EXPECT_NE(steps[88], Bend(5, 0));
        // The melody note is released before the first drum is struck, and the bend goes back to
        // 0.
        EXPECT_EQ(steps[125], Cat({Off(5, 69), On(9, 38), Bend(5, 0)}));
        EXPECT_EQ(steps[135], Cat({Off(9, 38), On(9, 35), On(9, 40)}));
        EXPECT_EQ(steps[170], On(9, 49));
        // The last step sends an off for each of the four drum notes used: 38, 35, 40 and 49.
        EXPECT_EQ(steps[180], Cat({Off(9, 38), Off(9, 35), Off(9, 40), Off(9, 49)}));
        for (int i : {121, 130, 136, 169, 179}) EXPECT_TRUE(steps[i].empty()) << i;
    });
}

TEST(DeathSound, TheOKeySilencesEverythingAtOnce) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        shell::GameFont = video::LoadFont("FONTS");  // the O key redraws the sound indicator
        StartPlay(kGeneralMidi, 0x330);
        game::DeathSoundStep(0);
        // The key is queued between two steps, so the next DeathSoundStep is the one that finds it
        // and turns the sound off.
        pc.m().keyboard().Push(*machine::KeyByName("o"));
        const auto s = From(pc.host());
        game::DeathSoundStep(1);
        EXPECT_FALSE(game::SoundOn);
        const Midi bytes = s.To(0x330);
        // At least one three-byte message comes ahead of the 48 bytes of all notes off. The
        // assertion also guards the iterator arithmetic below.
        ASSERT_GE(bytes.size(), 3u + 16u * 3u);
        EXPECT_EQ(Midi(bytes.end() - 3, bytes.end()), Midi({0xBF, 123, 0}));  // all notes off, channel 15 last
    });
}

// The steps of a bonus sweep: what each sends, counted on the running timer.
struct Sweep {
    uint64_t ticks;
    // Holds the changes of channel 0's frequency, so a tone lasting several ticks appears once.
    std::vector<uint16_t> tones;
    Midi midi;
};
Sweep RunSweep(harness::Pc& pc, SoundDevice device, uint16_t port, bool soundOn) {
    Sweep sweep;
    pc.Run([&] {
        StartPlay(device, port);
        // Set after StartPlay, which always turns the sound on.
        game::SoundOn = soundOn;
        support::InitTimer();
        support::StartTimer();
        const uint64_t t0 = pc.m().Ticks();
        const size_t from = pc.host().writes.size();
        uint16_t last = 0;
        // EatBonusSound plays the whole sweep within one call, so its tones can be observed just
        // from the tick callback. Starting from a last value of 0 keeps the silence before the
        // sweep out of the list.
        pc.host().onTick = [&](uint64_t) {
            if (SpeakerChannels[0].frequency != last) sweep.tones.push_back(last = SpeakerChannels[0].frequency);
        };
        game::EatBonusSound();
        // The callback refers to locals of this function, so it is removed before they go out of
        // scope.
        pc.host().onTick = nullptr;
        // Catches a tone set after the last tick that the callback saw.
        if (SpeakerChannels[0].frequency != last) sweep.tones.push_back(SpeakerChannels[0].frequency);
        sweep.ticks = pc.m().Ticks() - t0;
        sweep.midi = soundtest::Since{&pc.host(), from}.To(port);
        support::StopTimer();
    });
    return sweep;
}

// With the sound off the sweep still takes its time, so play pauses for 90 steps of two ticks, 180
// in all. The tolerance of one tick allows for a start between two ticks.
TEST(BonusSweep, NinetyStepsWithTheSoundOff) {
    harness::Pc pc;
    const Sweep s = RunSweep(pc, kSpeaker, 0x61, false);
    EXPECT_NEAR(double(s.ticks), 180.0, 1.0);
    EXPECT_TRUE(s.tones.empty());
}

TEST(BonusSweep, SixtySixRisingTonesOnATone) {
    harness::Pc pc;
    const Sweep s = RunSweep(pc, kSpeaker, 0x61, true);
    std::vector<uint16_t> expected;
    // From 110 Hz in steps of 25 the last tone below 1760 is 110 + 65 * 25 = 1735, which makes 66
    // tones and, at two ticks each, 132 ticks.
    for (uint16_t f = 110; f < 1760; f = uint16_t(f + 25)) expected.push_back(f);
    EXPECT_EQ(s.tones, expected);  // the last is left sounding
    EXPECT_NEAR(double(s.ticks), 132.0, 1.0);
}

TEST(BonusSweep, SixtyFourBendsOnMidi) {
    harness::Pc pc;
    const Sweep s = RunSweep(pc, kGeneralMidi, 0x330, true);
    Midi expected;
    for (int c = 0; c < 16; ++c) expected.insert(expected.end(), {uint8_t(0xB0 + c), 123, 0});  // SilenceSound
    expected = Cat({expected, On(5, 69)});
    // The bends run from 0 to 63 * 260 = 16380; the next, 16640, would pass the top of the range.
    // That makes 64 steps of two ticks, hence 128.
    for (uint16_t b = 0; b <= 16383; b = uint16_t(b + 260)) expected = Cat({expected, Bend(5, b)});
    expected = Cat({expected, Off(5, 69)});
    EXPECT_EQ(s.midi, expected);
    EXPECT_NEAR(double(s.ticks), 128.0, 1.0);
}

}  // namespace
