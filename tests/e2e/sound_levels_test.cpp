// SPDX-License-Identifier: MIT
// What a player hears of the same minute of the game (the theme, then play)
// on every sound device: one loudness (EBU R128, about -20 LUFS) with the
// true peaks below -1 dBFS, General MIDI with the small and the large
// soundfont alike.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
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

Played Play(const std::string& device, const char* soundfont) {
    harness::ScratchDir dir;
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

struct Device {
    const char* name;
    const char* soundfont;  // for the MIDI devices
};

class SoundLevel : public ::testing::TestWithParam<Device> {};

TEST_P(SoundLevel, OneLoudnessWithHeadroom) {
    const Device d = GetParam();
    if (d.soundfont && !std::filesystem::exists(d.soundfont)) GTEST_SKIP() << d.soundfont << " is not installed";
    const Played p = Play(d.name, d.soundfont);
    ASSERT_GT(p.samples.size(), size_t{50} * kRate * 2);
    EXPECT_NEAR(p.lufs, -20, 2) << d.name;
    EXPECT_LE(p.truePeakDb, -1) << d.name;
}

INSTANTIATE_TEST_SUITE_P(Devices, SoundLevel,
                         ::testing::Values(Device{"/speaker", nullptr}, Device{"/tandysoun", nullptr},
                                           Device{"/cms", nullptr}, Device{"/adlib", nullptr}, Device{"/gm", kTimGm},
                                           Device{"/gm", kFluidR3}, Device{"/midi", kTimGm}, Device{"/midi", kFluidR3}),
                         [](const auto& info) {
                             std::string n = std::string(info.param.name + 1);
                             if (info.param.soundfont)
                                 n += std::strstr(info.param.soundfont, "Fluid") ? "_FluidR3" : "_TimGM6mb";
                             return n;
                         });

}  // namespace
