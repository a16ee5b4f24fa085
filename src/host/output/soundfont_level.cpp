// SPDX-License-Identifier: MIT
#include "host/output/soundfont_level.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "machine/mixer.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// The synthesiser's gain while it measures; what it plays is set from it.
constexpr double kMeasureGain = 0.29;
// Controller 91's default on a General MIDI module, and the reverb send it
// gives through the soundfont standard's default modulator (20% at 127), in
// tenths of a percent.
constexpr int kGmReverbController = 40;
constexpr float kGmReverbSend = 200.0f * kGmReverbController / 127.0f;
constexpr double kGmWidth = 0.5;

// The loudness of each sound on the reference soundfont, TimGM6mb (the
// small General MIDI soundfont the music's balance is set on), as
// MeasureLevels gives it with the General MIDI effects: every soundfont's
// sounds are brought to these.
// clang-format off
constexpr SoundfontLevels kReferenceLevels = {
    -351, -349, -317, -333, -278, -310, -328, -303, -331, -325, -297, -262, -371, -376, -273, -348,
    -271, -288, -279, -281, -252, -271, -262, -293, -288, -324, -277, -352, -309, -265, -258, -276,
    -316, -281, -314, -276, -274, -368, -320, -304, -236, -231, -237, -249, -269, -335, -265, -338,
    -304, -312, -320, -279, -272, -284, -283, -299, -268, -277, -286, -321, -215, -310, -256, -272,
    -238, -248, -262, -317, -238, -254, -282, -258, -246, -261, -245, -256, -285, -277, -248, -215,
    -243, -249, -236, -267, -255, -225, -266, -243, -300, -303, -291, -265, -323, -279, -285, -308,
    -283, -272, -293, -263, -270, -307, -271, -273, -319, -302, -361, -304, -315, -263, -248, -244,
    -325, -372, -328, -391, -316, -381, -317, -407, -382, -480, -298, -284, -301, -444, -399, -344,
    -374,
};
// clang-format on

// The notes measured, at velocity 100, each held half a second: three
// octaves of a melodic program, the common pieces of the drum kit.
constexpr int kMelodicNotes[] = {40, 52, 64, 76, 88};
constexpr int kDrumNotes[] = {35, 38, 42, 46, 49, 51};
constexpr int kVelocity = 127;
constexpr size_t kHoldFrames = machine::kAudioRate;
constexpr size_t kTailFrames = machine::kAudioRate;  // after the note off, before the next note

// The K-weighting of loudness (ITU-R BS.1770) at 48 kHz: a high shelf, then
// a high-pass.
struct KWeighting {
    struct Biquad {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double operator()(double x) {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Biquad highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    double operator()(double x) { return highPass(shelf(x)); }
};
static_assert(machine::kAudioRate == 48000, "the K-weighting's coefficients are those of 48 kHz");

// Renders `frames` frames of `synth` as it plays into the mix (narrowed to
// `width`) and answers the K-weighted energy of both sides, when `weights`
// are given.
double Render(fluid_synth_t* synth, size_t frames, double width, KWeighting* weights) {
    constexpr size_t kChunk = 512;
    float left[kChunk], right[kChunk];
    double energy = 0;
    while (frames > 0) {
        const size_t n = std::min(frames, kChunk);
        fluid_synth_write_float(synth, static_cast<int>(n), left, 0, 1, right, 0, 1);
        Narrow(left, right, n, width);
        if (weights)
            for (size_t i = 0; i < n; ++i) {
                const double l = weights[0](left[i]), r = weights[1](right[i]);
                energy += l * l + r * r;
            }
        frames -= n;
    }
    return energy;
}

// The loudness of one sound: the power mean of its notes' loudness over
// their hold, in tenths of LUFS.
int MeasureSound(fluid_synth_t* synth, int channel, const int* notes, size_t count, double width) {
    double sum = 0;
    size_t heard = 0;
    for (size_t k = 0; k < count; ++k) {
        KWeighting weights[2];
        fluid_synth_noteon(synth, channel, notes[k], kVelocity);
        const double energy = Render(synth, kHoldFrames, width, weights) / kHoldFrames;
        fluid_synth_noteoff(synth, channel, notes[k]);
        Render(synth, kTailFrames / 2, width, nullptr);
        fluid_synth_all_sounds_off(synth, channel);
        Render(synth, kTailFrames / 2, width, nullptr);
        if (energy <= 1e-12) continue;  // no sample for this key
        sum += energy;
        ++heard;
    }
    if (heard == 0) return kNoLevel;
    const double lufs = -0.691 + 10 * std::log10(sum / static_cast<double>(heard));
    return static_cast<int>(std::lround(lufs * 10));
}

// What names a soundfont's measurement: its file (path, size, time of
// change), the way it is played and the way it was measured.
std::string CacheKey(const std::string& path, bool soundfontEffects) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    char line[200];
    std::snprintf(line, sizeof line, "%lld %lld.%09ld %s", static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                  soundfontEffects ? "soundfont-effects" : "general-midi-effects");
    return std::string("zubi soundfont levels 1\n") + (ec ? path : canonical.string()) + "\n" + line + "\n";
}

std::string CacheFile(const std::string& dir, const std::string& key) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "levels-%016llx.txt", static_cast<unsigned long long>(h));
    return (fs::path(dir) / name).string();
}

bool ReadCache(const std::string& file, const std::string& key, SoundfontLevels& levels) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.starts_with(key)) return false;
    std::istringstream numbers(text.substr(key.size()));
    for (int& v : levels)
        if (!(numbers >> v)) return false;
    std::string rest;
    return !(numbers >> rest);
}

// Written whole to a file of its own, then put in place, so that a reader
// at the same time sees the old file or the new one.
void WriteCache(const std::string& dir, const std::string& file, const std::string& key,
                const SoundfontLevels& levels) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return;
    std::string text = key;
    for (int i = 0; i < kSoundfontSounds; ++i) text += std::to_string(levels[i]) + (i % 16 == 15 ? "\n" : " ");
    text += "\n";
    const std::string temporary = file + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            fs::remove(temporary, ec);
            return;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) fs::remove(temporary, ec);
}

}  // namespace

void ConfigureSynth(fluid_settings_t* settings, bool soundfontEffects) {
    fluid_settings_setnum(settings, "synth.sample-rate", machine::kAudioRate);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", soundfontEffects ? 1 : 0);
}

void PrepareChannel(fluid_synth_t* synth, int channel, bool soundfontEffects) {
    fluid_synth_set_gen(synth, channel, GEN_REVERBSEND, soundfontEffects ? 0.0f : kGmReverbSend);
}

double StereoWidth(bool soundfontEffects) { return soundfontEffects ? 1.0 : kGmWidth; }

void Narrow(float* left, float* right, size_t frames, double width) {
    if (width == 1.0) return;
    const float w = static_cast<float>(width);
    for (size_t i = 0; i < frames; ++i) {
        const float middle = (left[i] + right[i]) * 0.5f, side = (left[i] - right[i]) * 0.5f * w;
        left[i] = middle + side;
        right[i] = middle - side;
    }
}

SoundfontLevels MeasureLevels(const std::string& path, bool soundfontEffects) {
    SoundfontLevels levels;
    levels.fill(kNoLevel);
    fluid_settings_t* settings = new_fluid_settings();
    ConfigureSynth(settings, soundfontEffects);
    fluid_settings_setnum(settings, "synth.gain", kMeasureGain);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED) {
        const double width = StereoWidth(soundfontEffects);
        for (int ch : {0, 9}) PrepareChannel(synth, ch, soundfontEffects);
        for (int program = 0; program < 128; ++program) {
            fluid_synth_program_change(synth, 0, program);
            levels[static_cast<size_t>(program)] =
                MeasureSound(synth, 0, kMelodicNotes, std::size(kMelodicNotes), width);
        }
        levels[kDrumKitSound] = MeasureSound(synth, 9, kDrumNotes, std::size(kDrumNotes), width);
    }
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return levels;
}

int GainOf(const SoundfontLevels& levels, int sound) {
    const size_t i = static_cast<size_t>(std::clamp(sound, 0, kSoundfontSounds - 1));
    if (levels[i] == kNoLevel || kReferenceLevels[i] == kNoLevel) return 0;
    return kReferenceLevels[i] - levels[i];
}

std::string LevelCacheDir(const char* xdgCacheHome, const char* home) {
    // A relative XDG_CACHE_HOME is to be ignored.
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/') return (fs::path(xdgCacheHome) / "zubi").string();
    if (home == nullptr || home[0] == 0) return {};
    return (fs::path(home) / ".cache/zubi").string();
}

SoundfontLevels LevelsOf(const std::string& path, bool soundfontEffects, bool* measured) {
    const std::string dir = LevelCacheDir(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    const std::string key = CacheKey(path, soundfontEffects);
    SoundfontLevels levels;
    if (measured) *measured = false;
    if (!dir.empty() && !key.empty() && ReadCache(CacheFile(dir, key), key, levels)) return levels;
    levels = MeasureLevels(path, soundfontEffects);
    if (measured) *measured = true;
    if (!dir.empty() && !key.empty()) WriteCache(dir, CacheFile(dir, key), key, levels);
    return levels;
}

}  // namespace host
