// SPDX-License-Identifier: MIT
// What the sound hardware costs: the time to emulate and mix one second of
// emulated sound, card by card.  The time of one iteration in milliseconds
// is a tenth of the per cent of one core that real-time play takes; the aim
// is under 30 ms (3%).
//   build/bench/zubi_bench --benchmark_filter=Sound
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "host/output/sound_setup.h"
#include "machine/mixer.h"
#include "machine/pc.h"

namespace {

struct NullSink : machine::AudioSink {
    int64_t sum = 0;
    void Write(const int16_t* s, size_t frames) override { sum += s[0] + s[frames * 2 - 1]; }
};

// kAll plays three voices on every chip at once; kIdle has every card of the
// default machine installed and silent.
enum Card { kSpeaker, kTandy, kCms, kAdlib, kAll, kMidiSynth, kIdle };

host::SoundCards CardsFor(Card c) {
    host::SoundCards cards = host::SoundCards::None();
    if (c == kIdle) return host::SoundCards();
    if (c == kTandy || c == kAll) cards.With(machine::Card::Tandy);
    if (c == kCms || c == kAll) cards.With(machine::Card::Cms, 0x220);
    if (c == kAdlib || c == kAll) cards.With(machine::Card::Adlib);
    if (c == kMidiSynth) cards.With(machine::Card::Mpu401, 0x330);
    return cards;
}

void Write(machine::Machine& m, uint16_t index, uint16_t data, uint8_t reg, uint8_t value) {
    m.Out(index, reg);
    m.Out(data, value);
}

// Three voices on each card asked for, as the game's music plays them.
void PlayThreeVoices(machine::Machine& m, Card c) {
    if (c == kSpeaker || c == kAll) {
        m.Out(0x61, 3);
        m.Out(0x43, 0xB6);
        m.Out(0x42, 2711 & 0xFF);
        m.Out(0x42, 2711 >> 8);
    }
    if (c == kTandy || c == kAll)
        for (uint8_t b : {0x8E, 0x0F, 0x90, 0xAF, 0x07, 0xB2, 0xC3, 0x0A, 0xD4}) m.Out(0xC0, b);
    if (c == kCms || c == kAll) {
        Write(m, 0x221, 0x220, 0x1C, 0x01);
        for (uint8_t v = 0; v < 3; ++v) {
            Write(m, 0x221, 0x220, v, 0xBB);
            Write(m, 0x221, 0x220, static_cast<uint8_t>(0x08 + v), static_cast<uint8_t>(100 + 50 * v));
        }
        Write(m, 0x221, 0x220, 0x10, 0x33);
        Write(m, 0x221, 0x220, 0x11, 0x04);
        Write(m, 0x221, 0x220, 0x14, 0x07);
    }
    if (c == kAdlib || c == kAll) {
        constexpr uint8_t kPatch[11] = {0x01, 0x01, 0x10, 0x00, 0xF0, 0xF2, 0x13, 0x44, 0x00, 0x00, 0x06};
        constexpr uint8_t kBases[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
        Write(m, 0x388, 0x389, 0x01, 0x20);
        for (uint8_t ch = 0; ch < 3; ++ch) {
            for (int i = 0; i < 11; ++i) Write(m, 0x388, 0x389, static_cast<uint8_t>(kBases[i] + ch), kPatch[i]);
            Write(m, 0x388, 0x389, static_cast<uint8_t>(0xA0 + ch), static_cast<uint8_t>(0x25 + 40 * ch));
            Write(m, 0x388, 0x389, static_cast<uint8_t>(0xB0 + ch), 0x35);
        }
    }
    if (c == kMidiSynth)
        for (uint8_t b : {0xC4, 0x50, 0x94, 60, 100, 0xC5, 0x00, 0x95, 64, 100, 0xC6, 0x30, 0x96, 67, 100})
            m.Out(0x330, b);
}

void BM_SoundSecond(benchmark::State& state, Card card) {
    // The small General MIDI soundfont, named: the system's default one is
    // whichever was installed last, and a large one costs more.
    constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (card == kMidiSynth && !std::filesystem::exists(kTimGm)) {
        state.SkipWithError((std::string(kTimGm) + " is not installed").c_str());
        return;
    }
    host::Options o;
    o.cards = CardsFor(card);
    o.audio = host::AudioKind::None;
    o.midi = host::MidiKind::Synth;
    o.midiTarget = kTimGm;
    const auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Virtual, o.cards});
    machine::Machine& m = pc->machine();
    host::AttachSound(*pc, o);
    machine::Mixer& mixer = pc->mixer();
    NullSink sink;
    mixer.SetSink(&sink);
    PlayThreeVoices(m, card);
    // The mixer renders up to a time given to it; the machine's own clock
    // stays where it is.
    uint64_t t = m.Now();
    for (auto _ : state) {
        for (int tick = 0; tick < 240; ++tick) {  // in timer periods, as during play
            t += machine::kPitHz / 240;
            mixer.Advance(t);
        }
    }
    benchmark::DoNotOptimize(sink.sum);
    mixer.SetSink(nullptr);
}

BENCHMARK_CAPTURE(BM_SoundSecond, speaker, kSpeaker)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSecond, tandy_3_voices, kTandy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSecond, cms_3_voices, kCms)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSecond, adlib_3_voices, kAdlib)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSecond, all_chips_3_voices_each, kAll)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSecond, midi_synth_3_notes, kMidiSynth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SoundSecond, all_cards_silent, kIdle)->Unit(benchmark::kMillisecond);

}  // namespace
