// SPDX-License-Identifier: MIT
// What a player hears of each sound device: the loudness (EBU R128), the
// true peak and the DC offset of the same scripted minute (the theme, then
// play) on every device, and the purity of a steady 1,000 Hz tone on the
// speaker, the Tandy chip and the C/MS chips (the strongest spectral line
// that is no harmonic of the tone, against the tone).
//   bench/levels [BUILD_DIR]
// The theme (6 s from the first sound) and play (from 8 s on) are also
// measured each on its own, with the correlation of the sides and the loss
// of the mono fold-down (L + R) / 2 against L; ZUBI_BINARY=PATH measures
// another build's zubi (the figures before a change).
// The goals: every device within 2 LU of -20 LUFS, true peaks at or below
// -1 dBTP, every second of play above -40 dBFS RMS, DC below 0.001 of full
// scale, and no line off the harmonics stronger than -50 dB.
#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/output/sound_setup.h"
#include "host/run/options.h"
#include "machine/machine.h"
#include "machine/fft.h"
#include "machine/mixer.h"
#include "machine/pit.h"
#include "game_dir.h"

namespace {

namespace fs = std::filesystem;

// Two kinds of measurement share this code. BM_Level runs the zubi program as a child process in a
// GameDir, feeds it the script from WriteScript, reads back the WAV file it leaves and turns the
// samples into Figures. BM_Tone stays in this process: it builds a PC with one chip, lets
// StartTone program that chip through its ports, collects the mixer's output in a Capture and
// searches its spectrum. Both hand their results over as benchmark counters, so the time reported
// beside them is not the point.
const std::string kZubi = std::string(ZUBI_GAME_DIR) + "/zubi";
constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr uint64_t kScriptTicks = 14400;  // a minute of the game's 240 Hz timer
// Measure starts its search for the quietest second here, so the script's turns must be well under
// way by then.
constexpr int kPlayStartsSecond = 8;      // the theme is over by then

// Enter at the title; the theme plays while the game waits, then the player
// turns four times a second.
void WriteScript(const std::string& file) {
    std::ofstream out(file);
    const char* keys[] = {"Up", "Left", "Down", "Right", "Left", "Up"};
    out << "100 Enter\n";
    int i = 0;
    // Starts after the Enter at tick 100 and keeps the ticks ascending. At 240 ticks a second a
    // step of 60 gives the four turns: 160 Up, 220 Left, 280 Down and so on.
    for (uint64_t t = 160; t < kScriptTicks; t += 60) out << t << ' ' << keys[i++ % 6] << '\n';
}

// The 16-bit stereo frames of a WAV file the program wrote.
std::vector<int16_t> ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s;
    // The samples are taken to begin at byte 44, after a plain WAV header; no chunks are parsed,
    // so the writer must keep that layout. A missing or empty file gives no samples. 48 bytes give
    // (48 - 44) / 2 = 2 samples, one stereo frame.
    if (bytes.size() <= 44) return s;
    s.resize((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    return s;
}

// Levels are in decibels relative to full scale (lufs in LUFS), while dc is a signed fraction of
// full scale.
struct Figures {
    double lufs = 0, truePeak = 0, samplePeak = 0, dc = 0, quietestSecond = 0;
};

// A stretch of the sound: its loudness and true peak, the correlation of
// its sides and how much quieter its mono fold-down (L + R) / 2 is than L.
struct Stretch {
    double lufs = 0, truePeak = 0, correlation = 1, monoLoss = 0;
};

double Loudness(const std::vector<float>& s, unsigned channels, double* truePeak = nullptr) {
    ebur128_state* st = ebur128_init(channels, machine::kAudioRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float(st, s.data(), s.size() / channels);
    double lufs = 0, peak = 0;
    ebur128_loudness_global(st, &lufs);
    for (unsigned ch = 0; ch < channels; ++ch) {
        double p = 0;
        ebur128_true_peak(st, ch, &p);
        peak = std::max(peak, p);
    }
    ebur128_destroy(&st);
    if (truePeak) *truePeak = 20 * std::log10(std::max(peak, 1e-9));
    return lufs;
}

Stretch MeasureStretch(const std::vector<int16_t>& s, size_t from, size_t to) {
    to = std::min(to, s.size() / 2);
    Stretch f;
    if (to <= from) return f;
    std::vector<float> both, left, mono;
    double sl = 0, sr = 0, sll = 0, srr = 0, slr = 0;
    for (size_t i = from; i < to; ++i) {
        const double l = s[2 * i] / 32768.0, r = s[2 * i + 1] / 32768.0;
        both.push_back(static_cast<float>(l));
        both.push_back(static_cast<float>(r));
        left.push_back(static_cast<float>(l));
        mono.push_back(static_cast<float>((l + r) / 2));
        sl += l, sr += r, sll += l * l, srr += r * r, slr += l * r;
    }
    const double n = static_cast<double>(to - from);
    f.lufs = Loudness(both, 2, &f.truePeak);
    const double vl = sll / n - sl * sl / n / n, vr = srr / n - sr * sr / n / n;
    f.correlation = vl > 0 && vr > 0 ? (slr / n - sl * sr / n / n) / std::sqrt(vl * vr) : 1;
    f.monoLoss = Loudness(left, 1) - Loudness(mono, 1);
    return f;
}

// The theme: the first 6 s from the first sound.
Stretch Theme(const std::vector<int16_t>& s) {
    size_t first = 0;
    while (first < s.size() / 2 && std::abs(s[2 * first]) <= 3 && std::abs(s[2 * first + 1]) <= 3) ++first;
    return MeasureStretch(s, first, first + 6 * machine::kAudioRate);
}
// Play: from kPlayStartsSecond to the end.
Stretch Play(const std::vector<int16_t>& s) {
    return MeasureStretch(s, kPlayStartsSecond * machine::kAudioRate, s.size() / 2);
}

Figures Measure(const std::vector<int16_t>& s) {
    Figures f;
    // The samples are interleaved left and right, and libebur128 counts frames, not samples.
    const size_t frames = s.size() / 2;
    // The mode flags must name what is asked for later: MODE_I for the integrated loudness,
    // MODE_TRUE_PEAK for the oversampled peak.
    ebur128_state* st = ebur128_init(2, machine::kAudioRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_short(st, s.data(), frames);
    ebur128_loudness_global(st, &f.lufs);
    double peak = 0;
    for (unsigned ch = 0; ch < 2; ++ch) {
        double p = 0;
        ebur128_true_peak(st, ch, &p);
        peak = std::max(peak, p);
    }
    ebur128_destroy(&st);
    // The peak is a linear amplitude, 1.0 being full scale. The floor of 1e-9 keeps the logarithm
    // finite on silence, which then reads -180 dB.
    f.truePeak = 20 * std::log10(std::max(peak, 1e-9));
    double sum = 0;
    int most = 0;
    for (int16_t v : s) {
        sum += v;
        most = std::max(most, std::abs(static_cast<int>(v)));
    }
    f.dc = s.empty() ? 0 : sum / static_cast<double>(s.size()) / 32768.0;
    // Dividing by 32768 makes a sample of -32768 exactly 0 dBFS; silence is floored at one step,
    // about -90.3 dBFS.
    f.samplePeak = 20 * std::log10(std::max(most, 1) / 32768.0);
    // The quietest whole second of play.
    f.quietestSecond = 0;
    bool first = true;
    // Steps through whole seconds and drops a partial one at the end. If the recording is too
    // short to hold one second of play, quietestSecond stays 0.
    for (size_t at = kPlayStartsSecond * machine::kAudioRate; at + machine::kAudioRate <= frames;
         at += machine::kAudioRate) {
        double e = 0;
        for (size_t i = at * 2; i < (at + machine::kAudioRate) * 2; ++i) e += static_cast<double>(s[i]) * s[i];
        // The energy is summed over both channels, hence twice the rate as divisor. The floor of
        // 1e-3 makes a silent second about -150 dBFS instead of minus infinity.
        const double rms = 20 * std::log10(std::max(std::sqrt(e / (machine::kAudioRate * 2.0)), 1e-3) / 32768.0);
        f.quietestSecond = first ? rms : std::min(f.quietestSecond, rms);
        first = false;
    }
    return f;
}

// The zubi measured: the build's, or ZUBI_BINARY (an older build, for the
// figures before a change).
std::string Zubi() {
    const char* other = std::getenv("ZUBI_BINARY");
    return other && *other ? other : kZubi;
}

void BM_Level(benchmark::State& state, const char* device, const char* soundfont) {
    if (soundfont && !fs::exists(soundfont)) {
        state.SkipWithError((std::string(soundfont) + " is not installed").c_str());
        return;
    }
    GameDir dir;
    WriteScript(dir.path + "/script.txt");
    Figures f;
    Stretch theme, play;
    for (auto _ : state) {
        std::string cmd =
            "cd '" + dir.path + "' && '" + Zubi() +
            "' --display=none --clock=virtual --input=script.txt --max-ticks=" + std::to_string(kScriptTicks) +
            " --audio=wav:out.wav";
        cmd += soundfont ? std::string(" --midi=synth:") + soundfont : std::string(" --midi=none");
        cmd += std::string(" ") + device + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == -1) {
            state.SkipWithError("zubi did not start");
            return;
        }
        const std::vector<int16_t> wav = ReadWav(dir.path + "/out.wav");
        f = Measure(wav);
        theme = Theme(wav);
        play = Play(wav);
    }
    state.counters["theme_LUFS"] = theme.lufs;
    state.counters["theme_dBTP"] = theme.truePeak;
    state.counters["theme_corr"] = theme.correlation;
    state.counters["theme_mono_loss_dB"] = theme.monoLoss;
    state.counters["play_LUFS"] = play.lufs;
    state.counters["play_corr"] = play.correlation;
    state.counters["play_mono_loss_dB"] = play.monoLoss;
    state.counters["LUFS"] = f.lufs;
    state.counters["true_peak_dBTP"] = f.truePeak;
    state.counters["sample_peak_dBFS"] = f.samplePeak;
    state.counters["quietest_s_dBFS"] = f.quietestSecond;
    state.counters["DC"] = f.dc;
}

BENCHMARK_CAPTURE(BM_Level, speaker, "/speaker", nullptr)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, tandy, "/tandysoun", nullptr)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, cms, "/cms", nullptr)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, adlib, "/adlib", nullptr)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, adlib_fast, "--opl=fast /adlib", nullptr)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, gm_TimGM6mb, "/gm", kTimGm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, gm_FluidR3, "/gm", kFluidR3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, mt32_TimGM6mb, "/mt32", kTimGm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, mt32_FluidR3, "/mt32", kFluidR3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, custom_TimGM6mb, "/midi", kTimGm)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Level, custom_FluidR3, "/midi", kFluidR3)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- a steady tone ------------------------------------------------------------

struct Capture : machine::AudioSink {
    // Interleaved like the WAV samples: frame i has its left sample at 2 * i.
    std::vector<int16_t> samples;
    void Write(const int16_t* s, size_t frames) override { samples.insert(samples.end(), s, s + frames * 2); }
};

enum Chip { kSpeaker, kTandy, kCms };

// The tone the game's own drivers set for 1,000 Hz, and the frequency the
// chip then sounds.
double StartTone(machine::Machine& m, Chip c) {
    switch (c) {
        case kSpeaker: {
            const uint16_t divisor = 1193181 / 1000;
            m.Out(0x61, 3);
            m.Out(0x43, 0xB6);
            m.Out(0x42, divisor & 0xFF);
            m.Out(0x42, divisor >> 8);
            return static_cast<double>(machine::kPitHz) / divisor;
        }
        case kTandy: {
            const uint16_t divider = 111861 / 1000;
            for (uint8_t b :
                 {static_cast<uint8_t>(0x80 | (divider & 0x0F)), static_cast<uint8_t>(divider >> 4), uint8_t{0x90}})
                m.Out(0xC0, b);
            return 3579545.0 / 32 / divider;
        }
        case kCms: {
            // Octave 5, note 7: the table's value for 1,000 Hz.
            auto write = [&](uint8_t r, uint8_t v) {
                m.Out(0x221, r);
                m.Out(0x220, v);
            };
            write(0x1C, 0x02);
            write(0x1C, 0x01);
            write(0x10, 0x05);
            write(0x00, 0xFF);
            write(0x08, 7);
            write(0x14, 0x01);
            return 15625.0 * 32 / (511 - 7);
        }
    }
    return 0;
}

void BM_Tone(benchmark::State& state, Chip chip) {
    host::Options o;
    o.cards = host::SoundCards::None();
    if (chip == kTandy) o.cards.With(machine::Card::Tandy);
    if (chip == kCms) o.cards.With(machine::Card::Cms, 0x220);
    o.audio = host::AudioKind::None;
    o.midi = host::MidiKind::None;
    double worst = 0, dc = 0, hz = 0, where = 0;
    for (auto _ : state) {
        auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Virtual, o.cards});
        host::AttachSound(*pc, o);
        machine::Machine& m = pc->machine();
        machine::Mixer& mixer = pc->mixer();
        Capture capture;
        mixer.SetSink(&capture);
        hz = StartTone(m, chip);
        constexpr size_t kN = 1 << 16;
        const size_t settle = machine::kAudioRate / 2;
        mixer.Update(m.Now() + static_cast<uint64_t>((settle + kN + 16) * static_cast<double>(machine::kPitHz) /
                                                     machine::kAudioRate));
        mixer.Advance(m.Now() + static_cast<uint64_t>((settle + kN + 32) * static_cast<double>(machine::kPitHz) /
                                                      machine::kAudioRate));
        std::vector<std::complex<double>> a(kN);
        double sum = 0;
        for (size_t i = 0; i < kN; ++i) {
            const double x = capture.samples[(settle + i) * 2] / 32768.0;
            sum += x;
            // 4-term Blackman-Harris: its side lobes lie 92 dB down.
            const double t = 2 * M_PI * static_cast<double>(i) / kN;
            const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            a[i] = x * w;
        }
        dc = sum / kN;
        machine::Fft(a);
        const double bin = static_cast<double>(machine::kAudioRate) / kN;
        std::vector<double> power(kN / 2);
        for (size_t k = 0; k < kN / 2; ++k) power[k] = std::norm(a[k]);
        auto near = [&](double f) {
            const double k = f / bin;
            double p = 0;
            for (long j = std::lround(k) - 6; j <= std::lround(k) + 6; ++j)
                if (j >= 0 && j < static_cast<long>(kN / 2)) p = std::max(p, power[static_cast<size_t>(j)]);
            return p;
        };
        const double fundamental = near(hz);
        double other = 1e-30;
        for (size_t k = 8; k < kN / 2; ++k) {
            const double f = static_cast<double>(k) * bin;
            const double n = std::round(f / hz);
            if (n >= 1 && std::abs(f - n * hz) <= 6 * bin) continue;
            if (power[k] > other) {
                other = power[k];
                where = f;
            }
        }
        worst = 10 * std::log10(other / fundamental);
        mixer.SetSink(nullptr);
    }
    state.counters["tone_Hz"] = hz;
    state.counters["worst_other_line_dB"] = worst;
    state.counters["at_Hz"] = where;
    state.counters["DC"] = dc;
}

BENCHMARK_CAPTURE(BM_Tone, speaker, kSpeaker)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tone, tandy, kTandy)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Tone, cms, kCms)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
