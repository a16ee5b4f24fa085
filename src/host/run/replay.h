// SPDX-License-Identifier: MIT
// Replays: a run's events with everything that decides the run (the
// program's version, the options that change what it sees, its switches,
// digests of its data files, the table it started from) and what it came to
// (checkpoints, the score of every game, the final table, the last picture).
// A replay is an input script too: every line but the events is a comment.
// The session keeps one of every run in memory, writes it with --record,
// keeps the replay of every game that places beside SCORES.DAT, plays one
// back with --replay and checks one with --verify.  doc/replay.md has the
// format.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/input.h"
#include "host/run/options.h"
#include "machine/machine.h"

namespace host {

// The exit code of a replay that the run does not confirm, or that cannot
// be played as it was made.
inline constexpr int kReplayFailedExit = 65;
// The format this zubi writes and reads (its first line names it).
inline constexpr int kReplayFormat = 1;
// A checkpoint every this many timer ticks (10 s at the game's 240 a second).
inline constexpr uint64_t kCheckTicks = 2400;

// A replay as read from its file.
struct Replay {
    int format = 0;
    std::string program;  // the version of zubi that made it
    std::string machine, cards, opl, switches, clock;
    struct DataFile {
        std::string name;
        bool present = false;
        std::string digest;
    };
    std::vector<DataFile> files;
    std::optional<std::string> scores;  // the SCORES.DAT it started from (bytes), if any
    std::vector<ScriptLine> events;
    struct Check {
        uint64_t tick = 0;
        int32_t score = 0;
        uint32_t level = 0;
        std::string picture;  // a checkpoint's digest of the text page
    };
    std::vector<Check> checks;
    std::vector<Check> games;  // the end of every game
    std::vector<uint64_t> leaves, quits;
    // The end; a replay without its last line (the events' digest) is cut short.
    bool complete = false;
    uint64_t endTick = 0;
    bool endsWithGame = false;  // a kept replay: it ends where its game ends
    int exitCode = 0;           // else: where the program ended, and how
    std::string table;          // the final SCORES.DAT, in hexadecimal
    std::string picture;        // the digest of the last text page
    uint64_t eventCount = 0;
    std::string eventsDigest;
};

// Reads the text of a replay file.  Answers what is wrong, or nothing.
std::optional<std::string> ParseReplay(std::string_view text, Replay& out);
// The digest of a replay's events as the file keeps it.
std::string EventsDigest(const Replay& r);
// The file name of the kept replay of table entry `place` (0 the best).
std::string KeptReplayName(int place);

// The replays of one session.
class ReplaySession {
public:
    // What the session lends: a wait for the host (the front end's, or a
    // sleep) until a monotonic time, and its poll.
    struct Host {
        std::function<void(uint64_t deadlineNs)> wait;
        std::function<void()> poll;
    };
    ReplaySession();
    ~ReplaySession();

    // Before the PC is built.  With --replay or --verify: reads and checks
    // the file and turns `o` into the run it records (its options, the
    // virtual clock, a game directory of its own with the table it started
    // from), its events into `script`; answers the exit code to end with
    // (having said why) when it cannot be played.  Otherwise it prepares the
    // run's own replay.
    std::optional<int> Prepare(Options& o, std::vector<ScriptLine>& script);
    // The PC is built and the program about to start; `frontEnd`: a front
    // end shows the run, `heard`: its sound is played as it comes.
    void Start(machine::Machine& m, bool frontEnd, Host host);
    // A replay is played or checked: nothing stops it for want of input.
    bool Replaying() const { return mode_ != Mode::Record; }
    // The slots in which a live run's time is held back to the host's while
    // its sound is heard (0: it follows the host's time).
    uint64_t HeardSlotNs() const;
    // The program's console is not shown (--verify).
    bool Quiet() const { return mode_ == Mode::Verify; }
    // Every tick, after the script's events of the tick.
    void Tick(uint64_t tick);
    // After the front end's poll.
    void Polled();
    // The session stops the program as Ctrl-Break does (a signal, --max-ticks).
    void Quit();
    // After the program has ended with `code`: the kept replays, the end of
    // --record, the answer of --verify.  Answers the run's exit code.
    int Finish(int code);

private:
    // The hooks of the input (SetInputHooks).
    static void Route(machine::Machine& m, const InputEvent& e);
    static void Applied(machine::Machine& m, const InputEvent& e);
    void WriteKept();
    void TickWork(uint64_t tick);
    enum class Mode { Record, Watch, Verify };
    struct State;
    Mode mode_ = Mode::Record;
    State* s_;
};

}  // namespace host
