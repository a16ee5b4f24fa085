// SPDX-License-Identifier: MIT
// How the General MIDI synthesiser is set up, and how loud each sound of a
// soundfont is, so that every soundfont plays the music at one loudness.
//
// Soundfonts differ in the level of their sounds by several decibels, and
// differently from sound to sound (FluidR3 against TimGM6mb: from -6 to +4
// dB), so one gain for a soundfont cannot hold the music's loudness.  So the
// synthesiser measures each sound of the soundfont it plays (one of bank 0's
// 128 programs, or the drum kit) when the music first chooses it, by
// rendering a few notes of it, and brings it to its loudness on one
// reference sound set, on the channel that plays it.  The reference sound
// set itself is known without measuring.  Each measured sound is kept in the
// user's cache directory ($XDG_CACHE_HOME/zubi, or ~/.cache/zubi), in one
// file for each soundfont and way of playing it, so that a later start
// measures only the sounds that no start has needed before.
//
// The effects are those of a General MIDI module to which the music sends
// no reverb or chorus controller: the reverb that controller 91 at its
// default of 40 gives, no chorus, and the stereo of the soundfont's stereo
// samples narrowed to half, so that the music holds together folded down
// to mono.  On request the soundfont plays with its own effects instead
// (its chorus and reverb, its full stereo); it is evened out all the same.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "host/libs/fluidsynth.h"

namespace host {

// The levels of a soundfont: bank 0's programs 0 to 127, then the drum kit.
constexpr int kSoundfontSounds = 129;
constexpr int kDrumKitSound = 128;
// Each sound's loudness, in tenths of LUFS, as the synthesiser plays it at
// its measuring gain; kNoLevel for a sound that gave no sound.
using SoundfontLevels = std::array<int, kSoundfontSounds>;
constexpr int kNoLevel = -10000;

// The synthesiser's settings for the mix: its rate, and its effects.
void ConfigureSynth(fluid_settings_t* settings, bool soundfontEffects);
// A channel's effects sends, set in the synthesiser (the music's bytes stay
// as they are): with the General MIDI effects, the reverb send of
// controller 91 at 40 on top of the soundfont's own.
void PrepareChannel(fluid_synth_t* synth, int channel, bool soundfontEffects);
// The stereo width of the synthesiser's output: the side signal (L - R) / 2
// times this, the middle (L + R) / 2 as it is.
double StereoWidth(bool soundfontEffects);
void Narrow(float* left, float* right, size_t frames, double width);

// How much louder (in tenths of a decibel) a sound of these levels is to be
// played to be as loud as on the reference soundfont: the soundfonts' sounds
// are evened out against one General MIDI sound set, so the music keeps the
// balance it was made with.
int GainOf(const SoundfontLevels& levels, int sound);

// The levels of a soundfont as the synthesiser plays it (see above): from
// the cache, from the reference sound set, or measured and then kept in the
// cache.  The measuring is done on a thread of its own, with a synthesiser
// of its own, while the music goes on: a sound is measured ahead when the
// music chooses it (its program change comes before its notes), and a note
// whose sound is not measured yet waits for it.  Every sound measures the
// same whenever it is measured, so a start that measures plays exactly as
// one that reads the cache.
class SoundfontLevelBook {
public:
    SoundfontLevelBook(const std::string& path, bool soundfontEffects);
    // Lets a measurement under way finish, and measures no more.
    ~SoundfontLevelBook();
    SoundfontLevelBook(const SoundfontLevelBook&) = delete;
    SoundfontLevelBook& operator=(const SoundfontLevelBook&) = delete;

    // `sound` (0 to 127, or kDrumKitSound) may play soon: measured ahead
    // if it is not known yet.
    void Expect(int sound);
    // The gain of `sound`, as GainOf; waits for its measurement.
    int Gain(int sound);

private:
    void Ask(size_t sound, bool now);  // with mutex_ held
    void Measure();                    // the measuring thread

    std::string path_, dir_, key_;
    bool effects_;
    // Only the music's thread: what it has learnt.
    SoundfontLevels levels_{};
    std::array<bool, kSoundfontSounds> known_{};
    // Shared with the measuring thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    SoundfontLevels measured_{};
    std::array<bool, kSoundfontSounds> done_{}, asked_{};
    std::deque<size_t> queue_;
    bool stop_ = false;
    std::thread thread_;
};

// The levels of every sound of the soundfont at `path` played so, measured
// without the cache.
SoundfontLevels MeasureLevels(const std::string& path, bool soundfontEffects);
// Whether the file at `path` is the reference sound set.
bool IsReferenceSoundfont(const std::string& path);
// The directory the measurements are kept in: $XDG_CACHE_HOME/zubi when
// that is an absolute path, else $HOME/.cache/zubi; empty without either.
std::string LevelCacheDir(const char* xdgCacheHome, const char* home);

}  // namespace host
