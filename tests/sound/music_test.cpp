// SPDX-License-Identifier: MIT
// The music player stepping small THEME files: rows and steps, the note
// messages and tones, the channel mapping, the end, and the file's failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound_fixture.h"

namespace {

using namespace sound;
using soundtest::Bytes;
using soundtest::From;
using soundtest::UseDevice;
using Midi = std::vector<uint8_t>;

// A THEME file: count, tempo, then per track its channel, instrument, length
// and events.
struct Track {
    uint8_t channel, instrument;
    std::string events;
};
std::string ThemeFile(uint8_t count, uint8_t tempo, const std::vector<Track>& tracks) {
    std::string f = Bytes({count, tempo});
    for (const Track& t : tracks) {
        f += Bytes({t.channel, t.instrument, int(t.events.size() & 0xFF), int(t.events.size() >> 8)});
        f += t.events;
    }
    return f;
}

// The MIDI bytes of each step, one entry per MusicStep, with its answer.
struct StepLog {
    std::vector<Midi> bytes;
    std::vector<bool> answers;
};
StepLog Steps(harness::Pc& pc, Music& music, int n) {
    StepLog log;
    for (int i = 0; i < n; ++i) {
        const auto s = From(pc.host());
        log.answers.push_back(MusicStep(music));
        log.bytes.push_back(s.To(0x330));
    }
    return log;
}

TEST(Music, ANoteARestAndTheEndRowByRow) {
    harness::ScratchDir dir;
    // Tempo 255: 900 div 255 = 3 extra steps, a row every 4 steps.
    dir.Write("THEME.DAT", ThemeFile(1, 255, {{0, 2, Bytes({0x43, 60, 0x02, 0x00})}}));
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x330);
        soundtest::UsePatch({0, 0, 42});
        Music music;
        auto s = From(pc.host());
        MusicLoad(music, "THEME");
        EXPECT_EQ(music.rowSteps, 3);
        // Restarted: stored channel 0 plays on channel 1, silenced, program of instrument 2.
        EXPECT_EQ(s.To(0x330), Midi({0xB1, 123, 0, 0xC1, 42}));
        const StepLog log = Steps(pc, music, 6 * 4 + 4);
        for (int step = 0; step < 28; ++step) {
            const int row = step / 4 + 1;
            Midi expected;
            if (step % 4 == 0 && row == 1) expected = {0x91, 60, 125};  // volume 15: velocity 125
            if (step % 4 == 0 && row == 4) expected = {0x81, 60, 0};    // the note ends; the rest begins
            if (step % 4 == 0 && row == 6) expected = {0x81, 60, 0};    // the rest ends it again; then the end
            EXPECT_EQ(log.bytes[step], expected) << "step " << step;
            // False on the row step that reads the end, and on every row step after it.
            EXPECT_EQ(log.answers[step], !(step % 4 == 0 && row >= 6)) << "step " << step;
        }
        const uint32_t before = platform::MemAvail();
        MusicFree(music);
        EXPECT_GT(platform::MemAvail(), before);
    });
}

TEST(Music, NotesOfOneRowVolumeAndNoOffForTheFirstNote) {
    harness::ScratchDir dir;
    dir.Write("THEME.DAT", ThemeFile(1, 255, {{9, 0, Bytes({0x8A, 0x40, 60, 0x42, 64, 0x00})}}));
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x330);
        soundtest::UsePatch({7});
        Music music;
        MusicLoad(music, "THEME");
        const StepLog log = Steps(pc, music, 9);
        // Stored channel 9 plays on channel 0; volume 10 is velocity 84.
        EXPECT_EQ(log.bytes[0], Midi({0x90, 60, 84, 0x90, 64, 84}));
        EXPECT_EQ(log.bytes[8], Midi({0x80, 64, 0}));
        EXPECT_FALSE(log.answers[8]);
    });
}

TEST(Music, ToneDevicesGetFrequencyVolumeAndPriority) {
    harness::ScratchDir dir;
    dir.Write("THEME.DAT", ThemeFile(2, 255, {{0, 3, Bytes({0x8A, 0x41, 69, 0x00})}, {1, 1, Bytes({0x41, 81, 0x00})}}));
    {
        harness::Pc pc;
        pc.Run([&] {
            UseDevice(kTandy, 0xC0);
            Music music;
            MusicLoad(music, "THEME");  // silences channels 1 and 2 on the way
            const auto s = From(pc.host());
            MusicStep(music);
            // 440 Hz at volume 10 (attenuation 5) on channel 1, 880 Hz loudest on channel 2.
            EXPECT_EQ(s.To(0xC0), std::vector<uint8_t>({0xAE, 0x0F, 0xB5, 0xCF, 0x07, 0xD0}));
        });
    }
    {
        harness::Pc pc;
        pc.Run([&] {
            UseDevice(kSpeaker, 0x61);
            StartSound();
            Music music;
            MusicLoad(music, "THEME");
            MusicStep(music);
            // The lower instrument number wins the speaker: 880 Hz.
            EXPECT_EQ(soundtest::SpeakerDivisor(pc.host()), 1193181 / 880);
            EXPECT_EQ(SpeakerChannels[1].priority, 255 - 3 + 1);
            EXPECT_EQ(SpeakerChannels[2].priority, 255 - 1 + 1);
        });
    }
}

TEST(Music, ChannelMappingAndTrackCount) {
    harness::ScratchDir dir;
    // A count of 0 reads one track, like 1: the second block is left unread.
    dir.Write("THEME.DAT", ThemeFile(0, 100, {{12, 0, Bytes({0})}, {3, 0, Bytes({0})}}));
    dir.Write("THREE.DAT", ThemeFile(3, 1, {{9, 0, Bytes({0})}, {0, 1, Bytes({0})}, {12, 2, Bytes({0})}}));
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kMt32, 0x330);
        soundtest::UsePatch({5, 6, 7});
        Music one, three;
        auto s = From(pc.host());
        MusicLoad(one, "THEME");
        EXPECT_EQ(s.To(0x330), Midi({0xBC, 123, 0, 0xCC, 5}));
        EXPECT_EQ(one.rowSteps, 9);
        s = From(pc.host());
        MusicLoad(three, "THREE");
        EXPECT_EQ(three.rowSteps, 900);  // a row of 901 steps
        EXPECT_EQ(s.To(0x330), Midi({0xB0, 123, 0, 0xC0, 5, 0xB1, 123, 0, 0xC1, 6, 0xBC, 123, 0, 0xCC, 7}));
        EXPECT_FALSE(MusicStep(three));  // every track ends in the first row
        for (int i = 0; i < 900; ++i) ASSERT_TRUE(MusicStep(three));
        EXPECT_FALSE(MusicStep(three));
        MusicRestart(three);
        EXPECT_EQ(three.countdown, 0);
        EXPECT_TRUE(three.tracks->playing);
    });
    EXPECT_EQ(pc.m().dos().OpenFiles(), 0);
}

TEST(Music, TrackDataWithoutAnEndStopsAtItsLastByte) {
    harness::ScratchDir dir;
    // A rest with no end after it, and a note event missing its note byte.
    dir.Write("THEME.DAT", ThemeFile(2, 255, {{0, 0, Bytes({0x01})}, {1, 0, Bytes({0x41})}}));
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kGeneralMidi, 0x330);
        soundtest::UsePatch({0});
        Music music;
        MusicLoad(music, "THEME");
        const StepLog log = Steps(pc, music, 5);
        EXPECT_TRUE(log.answers[0]);
        EXPECT_TRUE(log.bytes[0].empty());
        EXPECT_FALSE(log.answers[4]);
        EXPECT_FALSE(music.tracks->playing);
        EXPECT_FALSE(music.tracks->next->playing);
    });
}

TEST(Music, TheGameThemePlaysToItsEndAndIsFreedWhole) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    harness::Pc pc;
    pc.Run([&] {
        UseDevice(kAdlib, 0x388);
        const uint32_t before = platform::MemAvail();
        MusicLoad(Theme, "THEME");
        int steps = 1;
        while (MusicStep(Theme)) ASSERT_LT(++steps, 120 * 60) << "the theme never ends";
        for (const MusicTrack* t = Theme.tracks; t != nullptr; t = t->next) EXPECT_FALSE(t->playing);
        // Every tone channel the theme used is silent again: its last write is a key off.
        const auto regs = soundtest::AdlibRegisters(soundtest::Since{&pc.host(), 0});
        for (uint8_t reg : {0xB0, 0xB1, 0xB2}) {
            auto last = std::find_if(regs.rbegin(), regs.rend(), [&](auto r) { return r.first == reg; });
            if (last != regs.rend()) {
                EXPECT_EQ(last->second, 0) << int(reg);
            }
        }
        MusicFree(Theme);
        EXPECT_EQ(platform::MemAvail(), before);
    });
}

struct FileFault {
    const char* what;
    std::string bytes;  // empty: no file
    int code;
};

TEST(Music, AMissingOrShortFileIsAFatalStop) {
    const FileFault faults[] = {
        {"missing", "", 2},
        {"no tempo", Bytes({1}), 100},
        {"short header", Bytes({1, 100, 0, 0}), 100},
        {"short events", Bytes({1, 100, 0, 0, 5, 0, 0x41, 60}), 100},
        {"fewer tracks than counted", ThemeFile(2, 100, {{0, 0, Bytes({0})}}), 100},
    };
    for (const FileFault& f : faults) {
        harness::ScratchDir dir;
        if (!f.bytes.empty()) dir.Write("THEME.DAT", f.bytes);
        harness::Pc pc;
        const int code = pc.Run([] {
            UseDevice(kSpeaker, 0x61);
            Music music;
            MusicLoad(music, "THEME");
        });
        EXPECT_EQ(code, f.code) << f.what;
        EXPECT_NE(pc.host().console.find("THEME.DAT."), std::string::npos) << f.what;
    }
}

}  // namespace
