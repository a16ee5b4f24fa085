// SPDX-License-Identifier: MIT
// Play on the virtual PC with the virtual clock, no front end and no sound
// card: how many times faster than real time the game runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>
#include <string>

#include "host/run/options.h"
#include "host/run/session.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "platform/runtime.h"
#include "shell/scores.h"
#include "shell/startup.h"

namespace {

constexpr uint64_t kPlayTicks = 240 * 120;  // about two minutes of play
constexpr double kTickRate = 1193182.0 / 4971.0;

// The whole program with a fixed key script: ENTER on the title screen,
// SPACE to cut the theme short, the player steered round the maze for
// about two minutes, ESC to end the game and ESC to leave.
class ScriptHost : public machine::Host {
public:
    explicit ScriptHost(machine::Machine& m) : m_(m) {
        Key(100, "Enter");
        Key(400, "Space");
        const char* keys[] = {"Up", "Left", "Down", "Right"};
        for (uint64_t t = 700, i = 0; t < kPlayTicks; t += 370, ++i) Key(t, keys[i % 4]);
        Key(kPlayTicks, "Esc");
        Key(kPlayTicks + 3000, "Esc");
    }
    void ConsoleByte(uint8_t) override {}
    void Tick(uint64_t tick) override {
        for (; next_ < script_.size() && script_[next_].first <= tick; ++next_)
            m_.keyboard().Push(script_[next_].second);
    }

private:
    // Keys are added in the order of their ticks.
    void Key(uint64_t tick, const char* name) { script_.emplace_back(tick, *machine::KeyByName(name)); }
    machine::Machine& m_;
    std::vector<std::pair<uint64_t, machine::KeyCode>> script_;
    size_t next_ = 0;
};

void ProgramEntry() { platform::Run(&shell::Main); }

// A directory of its own with the game's data files, so that the scores the
// program saves stay out of the game directory.
bool EnterScratchCopy() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path() / "zubi-game-bench";
    fs::create_directories(dir, ec);
    for (const auto& e : fs::directory_iterator(ZUBI_GAME_DIR, ec)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(".DAT") && name != "SCORES.DAT")
            fs::copy_file(e.path(), dir / name, fs::copy_options::overwrite_existing, ec);
    }
    return !ec && ::chdir(dir.c_str()) == 0;
}

// Runs the whole program with the script.  With `initials`
// the table in SCORES.DAT holds only zero scores, so that any score places
// and the game ends in the initials dialog.
void PlayScript(benchmark::State& state, bool initials) {
    if (!EnterScratchCopy()) {
        state.SkipWithError("the game's data files cannot be copied");
        return;
    }
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        ::unlink("SCORES.DAT");
        if (initials) {
            shell::ScoreTable zeros{};
            uint8_t bytes[49] = {};
            shell::EncodeScores(zeros, bytes);
            if (FILE* f = std::fopen("SCORES.DAT", "wb")) {
                std::fwrite(bytes, 1, sizeof bytes, f);
                std::fclose(f);
            }
        }
        // No sound card: the speaker, whose sound goes nowhere.
        const auto pc =
            machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Virtual, machine::SoundCards::None()});
        machine::Machine& m = pc->machine();
        ScriptHost host(m);
        m.SetHost(&host);
        machine::Machine::SetCurrent(&m);
        platform::ResetRuntime();
        const auto start = std::chrono::steady_clock::now();
        machine::RunProgram(m, &ProgramEntry);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += static_cast<double>(m.Ticks()) / kTickRate;
        m.SetHost(nullptr);
        machine::Machine::SetCurrent(nullptr);
    }
    state.counters["times_real_time"] = simulated / wall;
    state.counters["score"] = shell::Scores.lastScore;
    if (initials) {
        // The game ends in the initials dialog, where the steering keys that
        // keep coming are taken as letters (an arrow's scan code: H, K, M, P).
        const shell::ScoreEntry& top = shell::Scores.entries[0];
        state.counters["initials_entered"] = top.score == shell::Scores.lastScore && top.initials.size() == 3;
    }
}

void BM_LevelOfPlay(benchmark::State& state) { PlayScript(state, false); }
BENCHMARK(BM_LevelOfPlay)->Unit(benchmark::kMillisecond);

// A game from ENTER to the initials dialog, as the player would play it.
void BM_GameToInitials(benchmark::State& state) { PlayScript(state, true); }
BENCHMARK(BM_GameToInitials)->Unit(benchmark::kMillisecond);

}  // namespace
