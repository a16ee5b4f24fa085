// SPDX-License-Identifier: MIT
// The tone chips' waves are band-limited and leave no DC: a steady tone
// holds only its own harmonics, and bursts of tone that start and stop at
// any point of a period average out to nothing.
#include <complex>

#include "harness/sound_probe.h"
#include "machine/fft.h"

namespace soundprobe {
namespace {

enum Chip { kSpeaker, kTandy, kCms };

host::Options CardsFor(Chip chip) {
    host::SoundCards cards = host::SoundCards::None();
    if (chip == kTandy) cards.With(machine::Card::Tandy);
    if (chip == kCms) cards.With(machine::Card::Cms, 0x220);
    return Quiet(cards);
}

// The tone that the game's drivers set for 1,000 Hz on the chip, on or off;
// answers the frequency the chip then sounds.
double Tone(SoundPc& pc, Chip chip, bool on) {
    switch (chip) {
        case kSpeaker: {
            const uint16_t divisor = 1193181 / 1000;
            pc.Out(0x61, static_cast<uint8_t>(on ? pc.In(0x61) | 3 : pc.In(0x61) & ~3));
            if (!on) return 0;
            pc.Out(0x43, 0xB6);
            pc.Out(0x42, divisor & 0xFF);
            pc.Out(0x42, divisor >> 8);
            return static_cast<double>(machine::kPitHz) / divisor;
        }
        case kTandy: {
            const uint16_t divider = 111861 / 1000;
            pc.Out(0xC0, static_cast<uint8_t>(0x80 | (divider & 0x0F)));
            pc.Out(0xC0, static_cast<uint8_t>(divider >> 4));
            pc.Out(0xC0, on ? 0x90 : 0x9F);
            return 3579545.0 / 32 / divider;
        }
        case kCms: {
            // Octave 5, note 7, both sides at amplitude 15.
            for (auto [r, v] :
                 {std::pair{0x1C, 0x01}, {0x10, 0x05}, {0x08, 7}, {0x00, on ? 0xFF : 0x00}, {0x14, 0x01}}) {
                pc.Out(0x221, static_cast<uint8_t>(r));
                pc.Out(0x220, static_cast<uint8_t>(v));
            }
            return 15625.0 * 32 / (511 - 7);
        }
    }
    return 0;
}

// The strongest spectral line that is no harmonic of `hz` (nor DC), in dB
// against the fundamental.
double WorstOtherLine(const Capture& c, double hz) {
    constexpr size_t kN = 1 << 15;
    std::vector<std::complex<double>> a(kN);
    for (size_t i = 0; i < kN; ++i) {
        // Blackman-Harris: side lobes 92 dB down.
        const double t = 2 * M_PI * static_cast<double>(i) / kN;
        a[i] = c.At(i, 0) * (0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t));
    }
    machine::Fft(a);
    const double bin = static_cast<double>(machine::kAudioRate) / kN;
    double fundamental = 0, other = 1e-30;
    for (size_t k = 8; k < kN / 2; ++k) {
        const double f = static_cast<double>(k) * bin, p = std::norm(a[k]);
        const double n = std::round(f / hz);
        if (std::abs(f - n * hz) > 6 * bin || n == 0) other = std::max(other, p);
        else if (n == 1) fundamental = std::max(fundamental, p);
    }
    return 10 * std::log10(other / fundamental);
}

class CleanWave : public ::testing::TestWithParam<Chip> {};

TEST_P(CleanWave, SteadyToneHoldsOnlyItsHarmonics) {
    SoundPc pc(CardsFor(GetParam()));
    const double hz = Tone(pc, GetParam(), true);
    pc.Record(0.5);  // past the output stage's start
    const Capture c = pc.Record(0.75);
    EXPECT_LT(WorstOtherLine(c, hz), -50);
    EXPECT_GT(Rms(c), 1000);
}

TEST_P(CleanWave, BurstsOfToneLeaveNoDc) {
    // Short tones that begin with the high half and stop at a third of a
    // period, as the eating sound's do.
    SoundPc pc(CardsFor(GetParam()));
    // Timer periods of half a millisecond, so that time can pass in small steps.
    pc.Out(0x43, 0x34);
    pc.Out(0x40, 597 & 0xFF);
    pc.Out(0x40, 597 >> 8);
    for (int i = 0; i < 40; ++i) {
        Tone(pc, GetParam(), true);
        RunFor(pc.m(), 0.0023);
        Tone(pc, GetParam(), false);
        RunFor(pc.m(), 0.02);
    }
    RunFor(pc.m(), 0.5);
    pc.mixer()->Flush();
    const Capture& all = pc.All();
    ASSERT_GT(Peak(all), 1000);
    for (int side = 0; side < 2; ++side) {
        double sum = 0;
        for (size_t i = 0; i < all.Frames(); ++i) sum += all.At(i, side);
        EXPECT_LT(std::abs(sum / static_cast<double>(all.Frames()) / 32768), 0.001) << "side " << side;
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, CleanWave, ::testing::Values(kSpeaker, kTandy, kCms), [](const auto& info) {
    return std::string(info.param == kSpeaker ? "Speaker" : info.param == kTandy ? "Tandy" : "Cms");
});

}  // namespace
}  // namespace soundprobe
