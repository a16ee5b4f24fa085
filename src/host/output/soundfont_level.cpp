// SPDX-License-Identifier: MIT
#include "host/output/soundfont_level.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
// sounds are brought to these.  A start with the reference itself takes
// them as they are.
// clang-format off
constexpr SoundfontLevels kReferenceLevels = {
    -351, -349, -316, -333, -277, -311, -328, -302, -330, -325, -297, -262, -371, -376, -274, -347,
    -271, -288, -279, -281, -252, -271, -262, -293, -289, -324, -277, -352, -309, -265, -258, -275,
    -316, -281, -314, -276, -274, -368, -320, -304, -235, -232, -237, -248, -269, -335, -265, -338,
    -304, -313, -321, -279, -273, -284, -283, -299, -267, -277, -286, -321, -216, -310, -256, -272,
    -237, -246, -262, -317, -238, -254, -282, -258, -246, -258, -245, -256, -285, -277, -248, -214,
    -243, -249, -237, -267, -255, -225, -266, -244, -300, -303, -291, -264, -324, -278, -285, -308,
    -283, -272, -292, -263, -270, -308, -271, -273, -319, -302, -360, -304, -315, -263, -248, -244,
    -325, -372, -328, -391, -316, -381, -317, -407, -382, -480, -298, -284, -301, -444, -399, -344,
    -375,
};
// clang-format on

// The notes measured, at velocity 127, each held a second and then
// cut off, with a twentieth of a second before the next: three octaves of a
// melodic program, the common pieces of the drum kit.
constexpr int kMelodicNotes[] = {40, 52, 64, 76, 88};
constexpr int kDrumNotes[] = {35, 38, 42, 46, 49, 51};
constexpr int kVelocity = 127;
constexpr size_t kHoldFrames = machine::kAudioRate;
constexpr size_t kGapFrames = machine::kAudioRate / 20;

// The reference soundfont's file (TimGM6mb.sf2 as Debian's package
// timgm6mb-soundfont has it): its length and its digest (FileDigest).
constexpr uintmax_t kReferenceBytes = 5969788;
constexpr uint64_t kReferenceDigest = 0xBBAB291E6A8D9341ull;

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
int MeasureNotes(fluid_synth_t* synth, int channel, const int* notes, size_t count, double width) {
    double sum = 0;
    size_t heard = 0;
    for (size_t k = 0; k < count; ++k) {
        KWeighting weights[2];
        fluid_synth_noteon(synth, channel, notes[k], kVelocity);
        const double energy = Render(synth, kHoldFrames, width, weights) / kHoldFrames;
        fluid_synth_noteoff(synth, channel, notes[k]);
        fluid_synth_all_sounds_off(synth, channel);
        Render(synth, kGapFrames, width, nullptr);
        if (energy <= 1e-12) continue;  // no sample for this key
        sum += energy;
        ++heard;
    }
    if (heard == 0) return kNoLevel;
    const double lufs = -0.691 + 10 * std::log10(sum / static_cast<double>(heard));
    return static_cast<int>(std::lround(lufs * 10));
}

fluid_settings_t* MeasuringSettings(bool soundfontEffects) {
    fluid_settings_t* settings = new_fluid_settings();
    ConfigureSynth(settings, soundfontEffects);
    fluid_settings_setnum(settings, "synth.gain", kMeasureGain);
    return settings;
}

// One sound of `sfont`, on a synthesiser of its own that starts from
// nothing: the reverb keeps a state of its own (its delay lines' modulation)
// that no reset clears, so a sound measured on a synthesiser that has
// played before would measure differently by what it played.  The
// synthesiser borrows the soundfont (it has no presets of it left when it
// is deleted) rather than loading it again, which would take longer than
// the measurement; as the first soundfont of a new synthesiser it keeps
// its number, 1, that it has in the synthesiser that loaded it.
int MeasureSound(fluid_settings_t* settings, fluid_sfont_t* sfont, int sound, bool soundfontEffects) {
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) return kNoLevel;
    int level = kNoLevel;
    if (fluid_synth_add_sfont(synth, sfont) != FLUID_FAILED) {
        const double width = StereoWidth(soundfontEffects);
        for (int ch : {0, 9}) PrepareChannel(synth, ch, soundfontEffects);
        if (sound == kDrumKitSound) {
            level = MeasureNotes(synth, 9, kDrumNotes, std::size(kDrumNotes), width);
        } else {
            fluid_synth_program_change(synth, 0, sound);
            level = MeasureNotes(synth, 0, kMelodicNotes, std::size(kMelodicNotes), width);
        }
        fluid_synth_remove_sfont(synth, sfont);
    }
    delete_fluid_synth(synth);
    return level;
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
    return std::string("zubi soundfont levels 2\n") + (ec ? path : canonical.string()) + "\n" + line + "\n";
}

std::string CacheFile(const std::string& dir, const std::string& key) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "levels-%016llx.txt", static_cast<unsigned long long>(h));
    return (fs::path(dir) / name).string();
}

// The file: the key, then each sound's level, or "-" for a sound not
// measured yet.  Adds what it holds to `levels` and `known`.
void ReadCache(const std::string& file, const std::string& key, SoundfontLevels& levels,
               std::array<bool, kSoundfontSounds>& known) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!text.starts_with(key)) return;
    std::istringstream words(text.substr(key.size()));
    SoundfontLevels read{};
    std::array<bool, kSoundfontSounds> have{};
    std::string word;
    for (int i = 0; i < kSoundfontSounds; ++i) {
        if (!(words >> word)) return;
        if (word == "-") continue;
        char* end = nullptr;
        const long v = std::strtol(word.c_str(), &end, 10);
        if (end == word.c_str() || *end != 0 || v < kNoLevel || v > 0) return;
        read[static_cast<size_t>(i)] = static_cast<int>(v);
        have[static_cast<size_t>(i)] = true;
    }
    if (words >> word) return;
    for (size_t i = 0; i < kSoundfontSounds; ++i)
        if (have[i] && !known[i]) {
            levels[i] = read[i];
            known[i] = true;
        }
}

// Written whole to a file of its own, then put in place, so that a reader
// at the same time sees the old file or the new one.  What another start
// has added to the file meanwhile is kept.
void WriteCache(const std::string& dir, const std::string& file, const std::string& key, SoundfontLevels levels,
                std::array<bool, kSoundfontSounds> known) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return;
    ReadCache(file, key, levels, known);
    std::string text = key;
    for (int i = 0; i < kSoundfontSounds; ++i) {
        const size_t k = static_cast<size_t>(i);
        text += known[k] ? std::to_string(levels[k]) : std::string("-");
        text += i % 16 == 15 ? "\n" : " ";
    }
    text += "\n";
    const std::string temporary = file + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            out.close();
            fs::remove(temporary, ec);
            return;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) fs::remove(temporary, ec);
}

// A digest of a file's bytes, eight at a time; 0 when it cannot be read.
uint64_t FileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    uint64_t h = 0x9E3779B97F4A7C15ull;
    std::vector<char> chunk(1 << 16);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const size_t n = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < n; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, chunk.data() + i, std::min<size_t>(8, n - i));
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
    }
    return h;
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
    fluid_settings_t* settings = MeasuringSettings(soundfontEffects);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (synth && fluid_synth_sfload(synth, path.c_str(), 1) != FLUID_FAILED)
        for (int sound = 0; sound < kSoundfontSounds; ++sound)
            levels[static_cast<size_t>(sound)] =
                MeasureSound(settings, fluid_synth_get_sfont(synth, 0), sound, soundfontEffects);
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return levels;
}

bool IsReferenceSoundfont(const std::string& path) {
    std::error_code ec;
    return fs::file_size(path, ec) == kReferenceBytes && !ec && FileDigest(path) == kReferenceDigest;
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

SoundfontLevelBook::SoundfontLevelBook(const std::string& path, bool soundfontEffects)
    : path_(path), effects_(soundfontEffects) {
    if (IsReferenceSoundfont(path)) {
        levels_ = kReferenceLevels;
        known_.fill(true);
        return;
    }
    dir_ = LevelCacheDir(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    key_ = CacheKey(path, soundfontEffects);
    if (!dir_.empty() && !key_.empty()) ReadCache(CacheFile(dir_, key_), key_, levels_, known_);
}

SoundfontLevelBook::~SoundfontLevelBook() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SoundfontLevelBook::Ask(size_t sound, bool now) {
    if (!asked_[sound]) {
        asked_[sound] = true;
        if (now) queue_.push_front(sound);
        else queue_.push_back(sound);
    } else if (now && !done_[sound]) {
        // Needed now: next, unless it is being measured.
        const auto at = std::find(queue_.begin(), queue_.end(), sound);
        if (at != queue_.end()) {
            queue_.erase(at);
            queue_.push_front(sound);
        }
    }
    if (!thread_.joinable() && !stop_) {
        try {
            thread_ = std::thread(&SoundfontLevelBook::Measure, this);
        } catch (const std::system_error&) {
            // No thread to measure on: every sound plays as it is.
            stop_ = true;
            measured_.fill(kNoLevel);
            done_.fill(true);
        }
    }
    changed_.notify_all();
}

void SoundfontLevelBook::Expect(int sound) {
    const size_t i = static_cast<size_t>(std::clamp(sound, 0, kSoundfontSounds - 1));
    if (known_[i]) return;
    std::lock_guard lock(mutex_);
    Ask(i, false);
}

int SoundfontLevelBook::Gain(int sound) {
    const size_t i = static_cast<size_t>(std::clamp(sound, 0, kSoundfontSounds - 1));
    if (!known_[i]) {
        std::unique_lock lock(mutex_);
        Ask(i, true);
        changed_.wait(lock, [&] { return done_[i]; });
        levels_[i] = measured_[i];
        known_[i] = true;
    }
    return GainOf(levels_, static_cast<int>(i));
}

// The soundfont is loaded once more, for this thread's synthesiser alone
// (its samples are shared with the music's synthesiser, so this costs little),
// and each sound asked for is measured on a synthesiser of its own borrowing
// it, then kept in the cache.
void SoundfontLevelBook::Measure() {
    fluid_settings_t* settings = MeasuringSettings(effects_);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_sfont_t* sfont = nullptr;
    if (synth && fluid_synth_sfload(synth, path_.c_str(), 1) != FLUID_FAILED) sfont = fluid_synth_get_sfont(synth, 0);
    SoundfontLevels kept{};
    std::array<bool, kSoundfontSounds> keptKnown{};
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) break;
        const size_t sound = queue_.front();
        queue_.pop_front();
        lock.unlock();
        const int level = sfont ? MeasureSound(settings, sfont, static_cast<int>(sound), effects_) : kNoLevel;
        kept[sound] = level;
        keptKnown[sound] = true;
        if (!dir_.empty() && !key_.empty()) WriteCache(dir_, CacheFile(dir_, key_), key_, kept, keptKnown);
        lock.lock();
        measured_[sound] = level;
        done_[sound] = true;
        changed_.notify_all();
    }
    lock.unlock();
    if (synth) delete_fluid_synth(synth);
    delete_fluid_settings(settings);
}

}  // namespace host
