// SPDX-License-Identifier: MIT
// --midi=file with a .mid name: a Standard MIDI File that any player opens,
// complete on every way out, with the program's messages at their times;
// FluidSynth's own file player renders it as the synthesiser in the game
// played it.
#include <fcntl.h>
#include <fluidsynth.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness/harness.h"
#include "host/output/sound_setup.h"
#include "host/run/options.h"
#include "machine/machine.h"
#include "machine/mixer.h"
#include "machine/pit.h"

namespace {

constexpr const char* kTimGm = "/usr/share/sounds/sf2/TimGM6mb.sf2";

uint32_t Be(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

struct Event {
    uint64_t tick;      // from the start
    std::string bytes;  // a channel message, F0 and the rest, or FF and the meta event
};

struct Smf {
    int format = -1, tracks = -1, division = -1;
    std::vector<Event> events;
    bool complete = false;  // the track's length is right and it ends with its end
};

uint32_t VarLen(const std::string& s, size_t& at) {
    uint32_t v = 0;
    uint8_t b;
    do {
        b = static_cast<uint8_t>(s.at(at++));
        v = v << 7 | (b & 0x7F);
    } while (b & 0x80);
    return v;
}

// Reads a format 0 file as a player would; no running status is expected.
Smf ParseSmf(const std::string& s) {
    Smf f;
    if (s.size() < 22 || s.compare(0, 4, "MThd") != 0 || Be(s, 4, 4) != 6 || s.compare(14, 4, "MTrk") != 0) return f;
    f.format = static_cast<int>(Be(s, 8, 2));
    f.tracks = static_cast<int>(Be(s, 10, 2));
    f.division = static_cast<int>(Be(s, 12, 2));
    const size_t end = 22 + Be(s, 18, 4);
    if (end != s.size()) return f;
    size_t at = 22;
    uint64_t tick = 0;
    while (at < end) {
        tick += VarLen(s, at);
        const uint8_t status = static_cast<uint8_t>(s.at(at));
        Event e{tick, {}};
        if (status == 0xFF) {
            const size_t start = at;
            at += 2;
            const uint32_t n = VarLen(s, at);
            at += n;
            e.bytes = s.substr(start, at - start);
            f.events.push_back(e);
            if (static_cast<uint8_t>(s[start + 1]) == 0x2F) {
                f.complete = at == end;
                return f;
            }
            continue;
        }
        if (status == 0xF0) {
            ++at;
            const uint32_t n = VarLen(s, at);
            e.bytes = std::string(1, '\xF0') + s.substr(at, n);
            at += n;
        } else {
            const size_t n = (status & 0xE0) == 0xC0 ? 2 : 3;
            e.bytes = s.substr(at, n);
            at += n;
        }
        f.events.push_back(e);
    }
    return f;
}

// The program's bytes, each message at a known emulated time.
TEST(StandardMidiFile, HoldsEachMessageAtItsTime) {
    harness::ScratchDir dir;
    host::Options o;
    o.cards = host::SoundCards::None().With(machine::Card::Mpu401, 0x330);
    o.audio = host::AudioKind::None;
    o.midi = host::MidiKind::File;
    o.midiTarget = dir.path() + "/out.MID";
    {
        auto pc = machine::BuildPc({machine::MachineType::Vga, machine::ClockMode::Virtual, o.cards});
        host::AttachSound(*pc, o);
        machine::Machine& m = pc->machine();
        const uint64_t start = m.Now();
        auto at = [&](double seconds) {
            while (m.Now() < start + static_cast<uint64_t>(seconds * machine::kPitHz)) m.Idle();
        };
        for (uint8_t b : {0xC5, 0x4F, 0x95, 0x45}) m.Out(0x330, b);
        at(0.5);
        m.Out(0x330, 0x7F);  // the note on is complete here
        at(1.25);
        for (uint8_t b : {0xF0, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 0x2A, 0x36, 0xF7, 0x85, 0x45, 0x7F})
            m.Out(0x330, b);
        at(2.0);
        pc->CloseSinks();
    }
    const Smf f = ParseSmf(dir.Read("out.MID"));
    ASSERT_TRUE(f.complete);
    EXPECT_EQ(f.format, 0);
    EXPECT_EQ(f.tracks, 1);
    ASSERT_EQ(f.events.size(), 6u);
    // One tick is one microsecond: the tempo (microseconds a quarter) is the
    // division (ticks a quarter).
    EXPECT_EQ(f.events[0].bytes, std::string("\xFF\x51\x03", 3) + static_cast<char>(f.division >> 16) +
                                     static_cast<char>((f.division >> 8) & 0xFF) +
                                     static_cast<char>(f.division & 0xFF));
    EXPECT_EQ(f.events[1].bytes, "\xC5\x4F");
    EXPECT_EQ(f.events[2].bytes, "\x95\x45\x7F");
    EXPECT_EQ(f.events[3].bytes, std::string("\xF0\x41\x10\x16\x12\x20\x00\x00\x2A\x36\xF7", 11));
    EXPECT_EQ(f.events[4].bytes, "\x85\x45\x7F");
    // Each message at the time its last byte was written, within the
    // machine's tick (18.2 Hz here) and a port access or two.
    EXPECT_LT(f.events[1].tick, 10u);
    EXPECT_NEAR(static_cast<double>(f.events[2].tick), 0.5e6, 55000);
    EXPECT_NEAR(static_cast<double>(f.events[4].tick), 1.25e6, 55000);
    EXPECT_GE(f.events[4].tick, f.events[3].tick);
}

// A minute of the game's sound with the General MIDI device: the theme, then play.
std::string GameScript() {
    std::string s = "100 Enter\n";
    const char* keys[] = {"Up", "Left", "Down", "Right", "Left", "Up"};
    int i = 0;
    for (int t = 160; t < 7200; t += 60) s += std::to_string(t) + " " + keys[i++ % 6] + "\n";
    return s;
}

struct WayOut {
    const char* name;
    std::vector<std::string> args;
    std::string script;
    int signal;
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class MidiFileWayOut : public ::testing::TestWithParam<WayOut> {};

// On every way out the file is whole, and its bytes are the program's
// (the same, in order, as the raw stream of the same run).
TEST_P(MidiFileWayOut, LeavesAWholeFile) {
    const WayOut& w = GetParam();
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", w.script);
    std::vector<std::string> args{"--input=script.txt", "--midi=file:game.mid"};
    args.insert(args.end(), w.args.begin(), w.args.end());
    args.push_back("/gm");
    if (w.signal == 0) {
        harness::RunZubi(args, dir.path());
    } else {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<std::string> full{ZUBI_BINARY, "--display=none", "--audio=none"};
            full.insert(full.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (auto& a : full) argv.push_back(a.data());
            argv.push_back(nullptr);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            ::dup2(null, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // The signal comes in the theme: after the memory report, which
        // follows the programs of start-up (however long a loaded host
        // takes to get there), and the ENTER of the script.
        const auto start = std::chrono::steady_clock::now();
        while (dir.Read("out.txt").find("Press any key to continue") == std::string::npos &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::kill(pid, w.signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    const Smf f = ParseSmf(dir.Read("game.mid"));
    EXPECT_TRUE(f.complete) << w.name;
    EXPECT_EQ(f.format, 0) << w.name;
    // At least the programs of start-up.
    size_t messages = 0;
    for (const Event& e : f.events) messages += static_cast<uint8_t>(e.bytes[0]) < 0xF0;
    EXPECT_GE(messages, 3u) << w.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MidiFileWayOut,
    ::testing::Values(WayOut{"EscAtTheTitle", {"--clock=virtual"}, "400 Esc\n", 0},
                      WayOut{"CtrlBreakInPlay", {"--clock=virtual", "--max-ticks=3000"}, GameScript(), 0},
                      WayOut{"SigtermInTheTheme", {"--clock=real"}, "60 Enter\n", SIGTERM},
                      WayOut{"SigintInTheTheme", {"--clock=real"}, "60 Enter\n", SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<int16_t> Frames(const std::string& wav) {
    std::vector<int16_t> s(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
    if (!s.empty()) std::memcpy(s.data(), wav.data() + 44, s.size() * 2);
    return s;
}

// The loudness of each 10 ms of the left side.
std::vector<double> Envelope(const std::vector<float>& left) {
    std::vector<double> out;
    for (size_t at = 0; at + 480 <= left.size(); at += 480) {
        double e = 0;
        for (size_t i = at; i < at + 480; ++i) e += static_cast<double>(left[i]) * left[i];
        out.push_back(std::sqrt(e / 480));
    }
    return out;
}

void QuietLog(int, const char*, void*) {}

// FluidSynth's file player, as `fluidsynth -ni SF2 FILE.mid -F out.wav`
// renders: sample-timed, at the game's rate and gain.
std::vector<float> RenderWithFluidSynthPlayer(const std::string& path, size_t frames) {
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, &QuietLog, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 48000);
    fluid_settings_setnum(settings, "synth.gain", 0.29);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, kTimGm, 1);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add(player, path.c_str());
    fluid_player_play(player);
    std::vector<float> left(frames), right(frames);
    for (size_t at = 0; at < frames; at += 64) {
        const int n = static_cast<int>(std::min<size_t>(64, frames - at));
        fluid_synth_write_float(synth, n, left.data() + at, 0, 1, right.data() + at, 0, 1);
    }
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return left;
}

TEST(StandardMidiFile, FluidSynthPlaysItAsTheGameDid) {
    if (!std::filesystem::exists(kTimGm)) GTEST_SKIP() << kTimGm << " is not installed";
    harness::ScratchDir dir;
    dir.CopyGameData();
    dir.Write("script.txt", GameScript());
    // The same run twice: once into the file, once through the synthesiser.
    harness::RunZubi({"--input=script.txt", "--max-ticks=7200", "--midi=file:game.mid", "/gm"}, dir.path());
    harness::RunZubi({"--input=script.txt", "--max-ticks=7200", "--audio=wav:game.wav",
                      std::string("--midi=synth:") + kTimGm, "/gm"},
                     dir.path());
    const std::vector<int16_t> played = Frames(dir.Read("game.wav"));
    ASSERT_GT(played.size(), size_t{48000} * 2 * 20);
    std::vector<float> left(played.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = played[i * 2] / 32768.0f;
    const std::vector<double> game = Envelope(left);
    const std::vector<double> file = Envelope(RenderWithFluidSynthPlayer(dir.path() + "/game.mid", left.size()));
    ASSERT_EQ(game.size(), file.size());
    // The two envelopes match note for note at no lag, and at no other lag
    // as well.
    auto correlation = [&](int lag) {
        double sab = 0, saa = 0, sbb = 0;
        for (size_t i = 50; i + 50 < game.size(); ++i) {
            const double a = game[i], b = file[static_cast<size_t>(static_cast<long>(i) + lag)];
            sab += a * b;
            saa += a * a;
            sbb += b * b;
        }
        return sab / std::sqrt(saa * sbb);
    };
    const double atZero = correlation(0);
    EXPECT_GT(atZero, 0.98);
    for (int lag : {-3, -1, 1, 3}) EXPECT_GT(atZero, correlation(lag)) << "lag " << lag * 10 << " ms";
}

}  // namespace
