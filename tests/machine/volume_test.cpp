// SPDX-License-Identifier: MIT
// The host's volume: --volume and the volume keys scale everything the
// machine sounds; 100 leaves the matched level as it is.
#include "host/output/sound_setup.h"
#include "host/run/options.h"
#include "harness/sound_probe.h"

namespace soundprobe {
namespace {

// Returns what ParseOptions returns: empty when the arguments are accepted, a message when they
// are refused. The first argument stands for the program name, and args is a copy, so the pointers
// in argv stay valid through the call.
std::optional<std::string> Parse(std::vector<std::string> args, host::Options& o) {
    args.insert(args.begin(), "zubi");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return host::ParseOptions(static_cast<int>(argv.size()), argv.data(), o);
}

TEST(VolumeOption, TakesZeroToAHundred) {
    for (const auto& [arg, volume] : {std::pair{"--volume=0", 0}, {"--volume=55", 55}, {"--volume=100", 100}}) {
        host::Options o;
        EXPECT_FALSE(Parse({arg}, o)) << arg;
        EXPECT_EQ(o.volume, volume) << arg;
    }
    host::Options o;
    EXPECT_EQ(o.volume, 100);
    for (const char* bad : {"--volume=101", "--volume=-1", "--volume=", "--volume=loud", "--volume"}) {
        host::Options p;
        EXPECT_TRUE(Parse({bad}, p)) << bad;
    }
}

// RMS level of a steady speaker tone (divisor 2711, about 440 Hz) at the given volume. The first
// 0.3 seconds are recorded and dropped, so the onset stays out of the measurement.
double ToneRms(int volume) {
    host::Options o = Quiet();
    o.volume = volume;
    SoundPc pc(o);
    pc.Out(0x61, 3);
    pc.Out(0x43, 0xB6);
    pc.Out(0x42, 2711 & 0xFF);
    pc.Out(0x42, 2711 >> 8);
    pc.Record(0.3);
    return Rms(pc.Record(0.5));
}

TEST(Volume, ScalesTheSoundByTheSquareOfTheSetting) {
    const double full = ToneRms(100);
    // Also keeps the division below meaningful.
    ASSERT_GT(full, 1000);
    // Half the setting gives (50 / 100)² = 0.25 of the level.
    EXPECT_NEAR(ToneRms(50) / full, 0.25, 0.01);
    EXPECT_EQ(ToneRms(0), 0);
}

TEST(Volume, ChangeVolumeStepsATenthWithinTheRange) {
    host::Options o = Quiet();
    o.volume = 20;
    SoundPc pc(o);
    pc.Out(0x61, 3);
    pc.Out(0x43, 0xB6);
    pc.Out(0x42, 2711 & 0xFF);
    pc.Out(0x42, 2711 >> 8);
    pc.Record(0.3);
    const double at20 = Rms(pc.Record(0.5));
    EXPECT_EQ(host::ChangeVolume(pc.m(), 1), 30);
    const double at30 = Rms(pc.Record(0.5));
    // From 20 to 30 the level grows by (30 / 20)² = 9/4.
    EXPECT_NEAR(at30 / at20, 9.0 / 4.0, 0.05);
    // 30 - 50 would be -20, so the result stops at 0.
    EXPECT_EQ(host::ChangeVolume(pc.m(), -5), 0);
    pc.Settle();
    EXPECT_EQ(Peak(pc.Record(0.2)), 0);
    // Likewise 0 + 200 stops at 100.
    EXPECT_EQ(host::ChangeVolume(pc.m(), 20), 100);
}

}  // namespace
}  // namespace soundprobe
