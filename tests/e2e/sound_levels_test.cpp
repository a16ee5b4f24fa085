// SPDX-License-Identifier: MIT
// What a player hears of the same minute of the game (the theme, then play)
// on every sound device: one loudness (EBU R128, about -21 LUFS) with the
// true peaks below -1 dBFS, the MIDI devices with the small and the large
// General MIDI soundfont alike.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRate = 48000;

// Enter at the title; the theme plays while the game waits, then the player
// turns four times a second, for a minute of the 240 Hz timer.
std::string Script() {
    std::string s = "100 Enter\n";
    const char* keys[] = {"Up", "Left", "Down", "Right", "Left", "Up"};
    int i = 0;
    for (int t = 160; t < 14400; t += 60) s += std::to_string(t) + " " + keys[i++ % 6] + "\n";
    return s;
}

struct Played {
    std::vector<int16_t> samples;  // left, right
    double lufs = 0, truePeakDb = 0;
};

// The minute played in `dir` (whose cache the synthesiser uses).
Played PlayIn(const harness::ScratchDir& dir, const std::string& device, const char* soundfont) {
    dir.CopyGameData();
    dir.Write("script.txt", Script());
    std::vector<std::string> args{"--input=script.txt", "--max-ticks=14400", "--audio=wav:out.wav"};
    args.push_back(soundfont ? std::string("--midi=synth:") + soundfont : std::string("--midi=none"));
    args.push_back(device);
    harness::RunZubi(args, dir.path());
    const std::string wav = dir.Read("out.wav");
    Played p;
    if (wav.size() <= 44) return p;
    p.samples.resize((wav.size() - 44) / 2);
    std::memcpy(p.samples.data(), wav.data() + 44, p.samples.size() * 2);
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_short(st, p.samples.data(), p.samples.size() / 2);
    ebur128_loudness_global(st, &p.lufs);
    double peak = 0;
    for (unsigned ch = 0; ch < 2; ++ch) {
        double v = 0;
        ebur128_true_peak(st, ch, &v);
        peak = std::max(peak, v);
    }
    ebur128_destroy(&st);
    p.truePeakDb = 20 * std::log10(std::max(peak, 1e-9));
    return p;
}

Played Play(const std::string& device, const char* soundfont) {
    harness::ScratchDir dir;
    return PlayIn(dir, device, soundfont);
}

// What a stretch of the sound measures: its loudness (both sides), the
// correlation of its sides, and how much quieter its mono fold-down
// (L + R) / 2 is than its left side alone.
struct Stretch {
    double lufs = 0, correlation = 0, monoLossDb = 0;
};

double Loudness(const std::vector<float>& samples, unsigned channels) {
    ebur128_state* st = ebur128_init(channels, kRate, EBUR128_MODE_I);
    ebur128_add_frames_float(st, samples.data(), samples.size() / channels);
    double lufs = 0;
    ebur128_loudness_global(st, &lufs);
    ebur128_destroy(&st);
    return lufs;
}

Stretch Measure(const Played& p, size_t from, size_t to) {
    to = std::min(to, p.samples.size() / 2);
    std::vector<float> both, left, mono;
    double sl = 0, sr = 0, sll = 0, srr = 0, slr = 0;
    for (size_t i = from; i < to; ++i) {
        const double l = p.samples[2 * i] / 32768.0, r = p.samples[2 * i + 1] / 32768.0;
        both.push_back(static_cast<float>(l));
        both.push_back(static_cast<float>(r));
        left.push_back(static_cast<float>(l));
        mono.push_back(static_cast<float>((l + r) / 2));
        sl += l;
        sr += r;
        sll += l * l;
        srr += r * r;
        slr += l * r;
    }
    const double n = static_cast<double>(to - from);
    Stretch s;
    s.lufs = Loudness(both, 2);
    const double cov = slr / n - sl * sr / n / n;
    s.correlation = cov / std::sqrt((sll / n - sl * sl / n / n) * (srr / n - sr * sr / n / n));
    s.monoLossDb = Loudness(left, 1) - Loudness(mono, 1);
    return s;
}

// The theme: the first 6 s from the first sound; play: from 8 s on.
Stretch Theme(const Played& p) {
    size_t first = 0;
    while (first < p.samples.size() / 2 && std::abs(p.samples[2 * first]) <= 3 &&
           std::abs(p.samples[2 * first + 1]) <= 3)
        ++first;
    return Measure(p, first, first + 6 * kRate);
}
Stretch Play(const Played& p) { return Measure(p, 8 * kRate, p.samples.size() / 2); }

// Each second's RMS level in dBFS, both sides.
std::vector<double> SecondLevels(const Played& p) {
    std::vector<double> out;
    for (size_t at = 0; (at + kRate) * 2 <= p.samples.size(); at += kRate) {
        double e = 0;
        for (size_t i = at * 2; i < (at + kRate) * 2; ++i) e += static_cast<double>(p.samples[i]) * p.samples[i];
        out.push_back(20 * std::log10(std::max(std::sqrt(e / (2.0 * kRate)), 1e-3) / 32768));
    }
    return out;
}

// The devices played with one soundfont: every one at the same loudness
// (within 2 LU of each other, about -21 LUFS), none with a peak above
// -1 dBFS.
class SoundLevel : public ::testing::TestWithParam<const char*> {};

TEST_P(SoundLevel, EveryDeviceAtOneLoudnessWithHeadroom) {
    const char* soundfont = GetParam();
    if (!std::filesystem::exists(soundfont)) GTEST_SKIP() << soundfont << " is not installed";
    double quietest = 0, loudest = -100;
    for (const char* device : {"/speaker", "/tandysoun", "/cms", "/adlib", "/gm", "/mt32", "/midi"}) {
        const Played p = Play(device, soundfont);
        ASSERT_GT(p.samples.size(), size_t{50} * kRate * 2) << device;
        EXPECT_NEAR(p.lufs, -21, 2) << device;
        EXPECT_LE(p.truePeakDb, -1) << device;
        quietest = std::min(quietest, p.lufs);
        loudest = std::max(loudest, p.lufs);
    }
    EXPECT_LE(loudest - quietest, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Soundfonts, SoundLevel, ::testing::Values(kTimGm, kFluidR3),
                         [](const auto& info) { return std::strstr(info.param, "Fluid") ? "FluidR3" : "TimGM6mb"; });

// An MT-32 played on the General MIDI synthesiser keeps its siren: every
// second of play that sounds on General MIDI sounds on the MT-32 as well.
TEST(Mt32OnTheSynthesiser, TheSirenSoundsThroughEverySecondOfPlay) {
    const std::vector<double> gm = SecondLevels(Play("/gm", kTimGm));
    const std::vector<double> mt32 = SecondLevels(Play("/mt32", kTimGm));
    ASSERT_EQ(gm.size(), mt32.size());
    int played = 0;
    for (size_t s = 8; s < gm.size(); ++s) {  // the theme is over by then
        if (gm[s] < -35) continue;            // the pause after a death
        ++played;
        EXPECT_GT(mt32[s], -40) << "second " << s;
    }
    EXPECT_GT(played, 40);
}

// The MIDI devices on the small and the large General MIDI soundfont: the
// theme and play each as loud on one as on the other (within 1 LU), and the
// theme whole in mono (its sides correlated at 0.5 or more, its mono
// fold-down at most 2 dB down).
TEST(MidiOnEverySoundfont, TheSameLoudnessAndWholeInMono) {
    if (!std::filesystem::exists(kFluidR3)) GTEST_SKIP() << kFluidR3 << " is not installed";
    for (const char* device : {"/gm", "/mt32", "/midi"}) {
        const Played small = Play(device, kTimGm), large = Play(device, kFluidR3);
        EXPECT_NEAR(Theme(small).lufs, Theme(large).lufs, 1.0) << device << ": the theme";
        EXPECT_NEAR(Play(small).lufs, Play(large).lufs, 1.0) << device << ": play";
        for (const Played* p : {&small, &large}) {
            const char* which = p == &small ? " on TimGM6mb" : " on FluidR3";
            EXPECT_GE(Theme(*p).correlation, 0.5) << device << which;
            EXPECT_LE(Theme(*p).monoLossDb, 2.0) << device << which;
        }
    }
}

// A copy of the reference soundfont with another name inside: the same
// sounds, but another file, which the synthesiser measures.
std::string CopyOfTheReference(const harness::ScratchDir& dir) {
    std::ifstream in(kTimGm, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = bytes.find("INAM");
    if (name == std::string::npos || name + 9 >= bytes.size()) return {};
    bytes[name + 8] = 'X';  // the first letter of the name
    dir.Write("copy.sf2", bytes);
    return dir.path() + "/copy.sf2";
}

std::vector<std::filesystem::path> CacheFiles(const harness::ScratchDir& dir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/zubi", ec))
        if (e.is_regular_file()) files.push_back(e.path());
    return files;
}

// The sounds a cache file holds a level for: after its three lines of
// key, one word for each of the 129 sounds, "-" for one not measured.
std::set<int> MeasuredSounds(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(in, line);
    std::set<int> sounds;
    std::string word;
    for (int sound = 0; in >> word; ++sound)
        if (word != "-") sounds.insert(sound);
    return sounds;
}

// The sounds of a raw MIDI stream: those it plays notes with (the program
// of the note's channel, or 128 for the drum kit on channel 10), and those
// it chooses (with a program change, and the drum kit).
struct Sounds {
    std::set<int> played, chosen{128};
};
Sounds SoundsOf(const std::string& midi) {
    Sounds sounds;
    std::array<int, 16> program{};
    uint8_t status = 0;
    for (size_t i = 0; i < midi.size();) {
        const uint8_t b = static_cast<uint8_t>(midi[i]);
        if (b == 0xF0) {
            const size_t end = midi.find('\xF7', i);
            if (end == std::string::npos) break;
            i = end + 1;
            continue;
        }
        if (b >= 0x80) {
            status = b;
            ++i;
        }
        const int kind = status & 0xF0, ch = status & 0x0F;
        const size_t length = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        if (i + length > midi.size()) break;
        if (kind == 0xC0) {
            program[static_cast<size_t>(ch)] = static_cast<uint8_t>(midi[i]);
            if (ch != 9) sounds.chosen.insert(program[static_cast<size_t>(ch)]);
        }
        if (kind == 0x90) sounds.played.insert(ch == 9 ? 128 : program[static_cast<size_t>(ch)]);
        i += length;
    }
    return sounds;
}

// The soundfont's sounds are measured at the first start that plays them
// and kept in the cache directory; a start that reads them plays exactly
// the same, and so does the reference sound set, known without measuring.
TEST(MidiOnEverySoundfont, MeasuredOnceAndKeptInTheCache) {
    harness::ScratchDir dir;  // the run's XDG_CACHE_HOME as well
    const std::string copy = CopyOfTheReference(dir);
    ASSERT_FALSE(copy.empty());
    const Played first = PlayIn(dir, "/gm", copy.c_str());
    const auto kept = CacheFiles(dir);
    ASSERT_EQ(kept.size(), 1u);
    const auto written = std::filesystem::last_write_time(kept[0]);
    const Played again = PlayIn(dir, "/gm", copy.c_str());
    EXPECT_EQ(again.samples, first.samples);
    EXPECT_EQ(std::filesystem::last_write_time(kept[0]), written);
    EXPECT_EQ(CacheFiles(dir).size(), 1u);
    // The copy has the reference's sounds: measured, they are as loud as
    // the reference's known levels, and the music the same to the sample.
    EXPECT_EQ(Play("/gm", kTimGm).samples, first.samples);
}

// The first start with a soundfont measures only the sounds the music
// chooses (a few of the 129, ahead of their notes), not every one; with the
// reference sound set it measures none and keeps nothing.
TEST(MidiOnEverySoundfont, TheFirstStartMeasuresOnlyTheSoundsItPlays) {
    for (const char* device : {"/gm", "/midi"}) {
        harness::ScratchDir dir;
        dir.CopyGameData();
        dir.Write("script.txt", Script());
        harness::RunZubi({"--input=script.txt", "--max-ticks=14400", "--audio=none", "--midi=file:midi.bin", device},
                         dir.path());
        const Sounds sounds = SoundsOf(dir.Read("midi.bin"));
        ASSERT_FALSE(sounds.played.empty()) << device;
        EXPECT_LT(sounds.chosen.size(), 10u) << device;

        const std::string copy = CopyOfTheReference(dir);
        const Played p = PlayIn(dir, device, copy.c_str());
        ASSERT_GT(p.samples.size(), size_t{50} * kRate * 2) << device;
        const auto kept = CacheFiles(dir);
        ASSERT_EQ(kept.size(), 1u) << device;
        const std::set<int> measured = MeasuredSounds(kept[0]);
        EXPECT_TRUE(std::includes(measured.begin(), measured.end(), sounds.played.begin(), sounds.played.end()))
            << device;
        EXPECT_TRUE(std::includes(sounds.chosen.begin(), sounds.chosen.end(), measured.begin(), measured.end()))
            << device;
    }
    harness::ScratchDir dir;
    PlayIn(dir, "/gm", kTimGm);
    EXPECT_TRUE(CacheFiles(dir).empty());
}

}  // namespace
