// A level of play on the virtual PC with the virtual clock and no front
// end: how many times faster than real time the game runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "game/ghosts.h"
#include "game/maze.h"
#include "game/player.h"
#include "game/playloop.h"
#include "host/options.h"
#include "host/session.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/pit.h"
#include "platform/runtime.h"
#include "shell/startup.h"
#include "support/datafile.h"
#include "support/timer.h"
#include "video/mode.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace {

constexpr uint64_t kPlayTicks = 240 * 120;  // two minutes of play
constexpr double kTickRate = 1193182.0 / 4971.0;

// Steers the player round the maze with a fixed key script and ends the
// game with ESC.
class ScriptHost : public machine::Host {
public:
    explicit ScriptHost(machine::Machine& m) : m_(m) {
        const char* keys[] = {"Up", "Left", "Down", "Right"};
        for (uint64_t t = 400, i = 0; t < kPlayTicks; t += 370, ++i)
            script_.emplace(t, *machine::KeyByName(keys[i % 4]));
        script_.emplace(kPlayTicks, *machine::KeyByName("Esc"));
    }
    void ConsoleByte(uint8_t) override {}
    void Tick(uint64_t tick) override {
        auto range = script_.equal_range(tick);
        for (auto it = range.first; it != range.second; ++it) m_.keyboard().Push(it->second);
    }

private:
    machine::Machine& m_;
    std::multimap<uint64_t, machine::KeyCode> script_;
};

// Start-up as far as play needs it, then one game.
void PlayOneGame() {
    platform::Run([] {
        support::InitTimer();
        video::InitVideo();
        video::EnterGraphicsMode();
        video::ClearScreen(0);
        support::LoadDataFile(shell::MapBlock, "MAP");
        support::LoadDataFile(shell::MapTilesBlock, "MAPTILES");
        support::LoadDataFile(shell::SpritesBlock, "SPRITES");
        video::TileSheet = &shell::SpritesBlock;
        game::DecodeMap();
        game::RandSeed = 0;
        game::CreateGhosts();
        game::ResetGhosts();
        game::CreatePlayer();
        for (const game::PelletEntry& p : game::PelletTable)
            video::AddRefreshPoint(video::RefreshList, p.x, p.y);
        support::StartTimer();
        support::StepTicks = support::TicksForRate(120);
        game::SoundOn = false;
        game::PlayGame();
        support::StopTimer();
    });
}

void BM_LevelOfPlay(benchmark::State& state) {
    if (::chdir(ZUBI_GAME_DIR) != 0) {
        state.SkipWithError("the game directory is missing");
        return;
    }
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        machine::Machine m(machine::MachineType::Vga, machine::ClockMode::Virtual);
        m.Add<machine::Pit>(m);
        host::Options options;
        host::InstallVideo(m, options);
        ScriptHost host(m);
        m.SetHost(&host);
        machine::Machine::SetCurrent(&m);
        platform::ResetRuntime();
        const auto start = std::chrono::steady_clock::now();
        machine::RunProgram(m, &PlayOneGame);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += static_cast<double>(m.Ticks()) / kTickRate;
        m.SetHost(nullptr);
        machine::Machine::SetCurrent(nullptr);
        shell::MapBlock = shell::MapTilesBlock = shell::SpritesBlock = support::DataBlock();
    }
    state.counters["times_real_time"] = simulated / wall;
    state.counters["score"] = game::Score;
}
BENCHMARK(BM_LevelOfPlay)->Unit(benchmark::kMillisecond);

}  // namespace
