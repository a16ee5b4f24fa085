// SPDX-License-Identifier: MIT
#include "host/run/replay.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <variant>

#include "host/output/output_file.h"
#include "host/run/gamedir.h"
#include "host/run/data_files.h"
#include "host/run/digest.h"
#include "host/run/session.h"
#include "machine/keyboard.h"
#include "machine/mixer.h"
#include "shell/scores.h"
#include "support/gamestate.h"

#ifndef ZUBI_VERSION
#define ZUBI_VERSION "unknown"
#endif

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr std::string_view kTag = "#: ";
constexpr uint64_t kLongestReplayTicks = 240ull * 3600 * 24 * 366;
// Played in real time with its sound heard as it comes, emulated time is
// held back to the host's at every tick, as the audio device takes it (the
// session holds it back in slots of a display frame while nothing is heard).
constexpr uint64_t kHeardSlotNs = 1;
constexpr std::string_view kFirstLine = "# zubi replay ";

// 12340 as "12,340".
std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}
std::string Grouped(int64_t n) { return n < 0 ? "-" + Grouped(static_cast<uint64_t>(-n)) : Grouped(uint64_t(n)); }

std::string Hex(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", c);
        out += h;
    }
    return out;
}

std::optional<std::string> Unhex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        auto [p, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, v, 16);
        if (ec != std::errc() || p != hex.data() + i + 2) return std::nullopt;
        out += static_cast<char>(v);
    }
    return out;
}

template <typename T>
bool Number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> w;
    while (!s.empty()) {
        const size_t b = s.find(' ');
        if (b != 0) w.push_back(s.substr(0, b));
        if (b == std::string_view::npos) break;
        s.remove_prefix(b + 1);
    }
    return w;
}

// The file `name` in `dir` as the program finds it: in any letter case, an
// exact match first.  Empty when there is none.
std::string FileIn(const std::string& dir, std::string_view name) {
    std::string found;
    if (dir.empty()) return found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, std::string(name).c_str()) == 0) {
                found = e->d_name;
                if (found == name) break;
            }
        }
        ::closedir(d);
    }
    return found.empty() ? found : dir + "/" + found;
}

// The data file `name` of the run: from the game directory, else the data
// directory.
std::string DataFileOf(const Options& o, std::string_view name) {
    std::string path = FileIn(o.gameDir.empty() ? "." : o.gameDir, name);
    if (path.empty()) path = FileIn(o.dataDir, name);
    return path;
}

// Reads a whole regular file of at most `limit` bytes.
std::optional<std::string> ReadFile(const std::string& path, size_t limit, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    struct stat st {};
    std::optional<std::string> error;
    if (::fstat(fd, &st) != 0) error = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) error = "not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > limit) error = "larger than " + std::to_string(limit >> 20) + " MiB";
    text.clear();
    char buffer[65536];
    while (!error) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = std::strerror(errno);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > limit) error = "larger than " + std::to_string(limit >> 20) + " MiB";
    }
    ::close(fd);
    return error;
}

std::string FileDigest(const std::string& path, bool& present) {
    std::string bytes;
    present = !path.empty() && !ReadFile(path, size_t{64} << 20, bytes);
    return present ? Sha256Hex(bytes) : std::string();
}

std::string PictureDigest(machine::Machine& m) {
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(m.Memory(0xB800, 0)), 16000));
}

std::string TableHex() {
    uint8_t bytes[shell::kScoreFileBytes];
    shell::EncodeScores(shell::Scores, bytes);
    return Hex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// The SCORES.DAT a run starts from, as the program would read it: none when
// it cannot be opened for reading and writing; at most its first 49 bytes.
std::optional<std::string> StartingTable(const Options& o) {
    const std::string path = FileIn(o.gameDir.empty() ? "." : o.gameDir, "SCORES.DAT");
    std::string bytes;
    if (path.empty() || ::access(path.c_str(), R_OK | W_OK) != 0 || ReadFile(path, 1 << 20, bytes)) return std::nullopt;
    if (bytes.size() > shell::kScoreFileBytes) bytes.resize(shell::kScoreFileBytes);
    return bytes;
}

std::string PlayTime(uint64_t ns) {
    const uint64_t s = ns / 1000000000u;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    return text;
}

std::string Games(size_t n) { return std::to_string(n) + (n == 1 ? " game" : " games"); }

// The replay of the session, for the route of the front ends' events.
ReplaySession* g_session = nullptr;

}  // namespace

std::string KeptReplayName(int place) { return "best-" + std::to_string(place + 1) + ".replay"; }

std::optional<std::string> ParseReplay(std::string_view text, Replay& r) {
    r = Replay{};
    const size_t firstEnd = text.find('\n');
    std::string_view first = text.substr(0, firstEnd);
    if (first.ends_with('\r')) first.remove_suffix(1);
    if (!first.starts_with(kFirstLine) || !Number(first.substr(kFirstLine.size()), r.format))
        return "no zubi replay: its first line is not '" + std::string(kFirstLine) + std::to_string(kReplayFormat) +
               "'";
    if (r.format != kReplayFormat)
        return "a replay of format " + std::to_string(r.format) + ", which this zubi (format " +
               std::to_string(kReplayFormat) + ") cannot read";
    // A replay ends with the digest of its events, on a line of its own:
    // a file without it was cut short, wherever that was.
    std::string_view last = text;
    while (last.ends_with('\n') || last.ends_with('\r')) last.remove_suffix(1);
    last = last.substr(last.rfind('\n') == std::string_view::npos ? 0 : last.rfind('\n') + 1);
    if (!text.ends_with('\n') || !last.starts_with(std::string(kTag) + "events ")) return std::nullopt;
    if (auto err = ParseScript(text, r.events)) return *err;
    int lineNo = 0;
    bool ended = false;
    while (!text.empty()) {
        ++lineNo;
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.starts_with(kTag)) continue;
        auto w = Words(line.substr(kTag.size()));
        if (w.empty()) continue;
        const std::string_view key = w[0];
        auto bad = [&] { return "line " + std::to_string(lineNo) + ": bad " + std::string(key) + " line"; };
        auto rest = [&]() -> std::string {
            const std::string_view after = line.substr(kTag.size() + key.size());
            return std::string(after.empty() ? after : after.substr(1));
        };
        if (r.complete) return "line " + std::to_string(lineNo) + ": more after the end";
        if (key == "program") r.program = rest();
        else if (key == "machine") r.machine = rest();
        else if (key == "cards") r.cards = rest();
        else if (key == "opl") r.opl = rest();
        else if (key == "switches") r.switches = rest();
        else if (key == "clock") r.clock = rest();
        else if (key == "file") {
            if (w.size() == 3 && w[2] == "missing") r.files.push_back({std::string(w[1]), false, {}});
            else if (w.size() == 3) r.files.push_back({std::string(w[1]), true, std::string(w[2])});
            else return bad();
        } else if (key == "scores") {
            if (w.size() != 2) return bad();
            if (w[1] != "none") {
                auto bytes = Unhex(w[1]);
                if (!bytes) return bad();
                r.scores = *bytes;
            }
        } else if (key == "check" || key == "game") {
            // check TICK score S level L picture P; game N tick T score S level L
            const size_t at = key == "game" ? 2 : 0;
            Replay::Check c{};
            if (key == "check" && w.size() == 8 && w[6] == "picture") {
                c.picture = w[7];
                w.resize(6);
            }
            if (w.size() != at + 6 || (at && w[2] != "tick") || w[at + 2] != "score" || w[at + 4] != "level" ||
                !Number(w[at + 1], c.tick) || !Number(w[at + 3], c.score) || !Number(w[at + 5], c.level))
                return bad();
            (key == "game" ? r.games : r.checks).push_back(c);
        } else if (key == "leave" || key == "quit") {
            uint64_t t = 0;
            if (w.size() != 2 || !Number(w[1], t)) return bad();
            (key == "leave" ? r.leaves : r.quits).push_back(t);
        } else if (key == "end") {
            if (w.size() == 3 && w[2] == "game" && Number(w[1], r.endTick)) r.endsWithGame = true;
            else if (!(w.size() == 4 && w[2] == "exit" && Number(w[1], r.endTick) && Number(w[3], r.exitCode)))
                return bad();
            // A run is played to its end: no end later than a year of play.
            if (r.endTick > kLongestReplayTicks) return bad();
            ended = true;
        } else if (key == "table") {
            if (w.size() != 2) return bad();
            r.table = w[1];
        } else if (key == "picture") {
            if (w.size() != 2) return bad();
            r.picture = w[1];
        } else if (key == "events") {
            if (w.size() != 3 || !Number(w[1], r.eventCount) || !ended) return bad();
            r.eventsDigest = w[2];
            r.complete = true;
        }
    }
    return std::nullopt;
}

std::string EventsDigest(const Replay& r) {
    // The events, the leaves and the quits in the order of their ticks, as
    // the recording told them (a leave or quit after the events of its tick).
    Sha256 d;
    size_t e = 0, l = 0, q = 0;
    while (e < r.events.size() || l < r.leaves.size() || q < r.quits.size()) {
        const uint64_t te = e < r.events.size() ? r.events[e].tick : UINT64_MAX;
        const uint64_t tl = l < r.leaves.size() ? r.leaves[l] : UINT64_MAX;
        const uint64_t tq = q < r.quits.size() ? r.quits[q] : UINT64_MAX;
        if (te <= tl && te <= tq) {
            d.Add(std::to_string(te) + " " + EventText(r.events[e++].event) + "\n");
        } else if (tl <= tq) {
            d.Add("leave " + std::to_string(tl) + "\n");
            ++l;
        } else {
            d.Add("quit " + std::to_string(tq) + "\n");
            ++q;
        }
    }
    return d.Hex();
}

// ---- the session's part

struct ReplaySession::State {
    const Options* options = nullptr;
    machine::Machine* m = nullptr;
    Host host;
    bool frontEnd = false;
    int volume = 100;

    // ---- what the run keeps of itself (every mode: a replay checks against it)
    std::string header;
    std::string body;  // its lines after the header
    OutputFile record;
    // The events, leaves and quits told so far, as EventsDigest takes them.
    Replay log;
    uint32_t level = 0;  // of the game under way; 0 on the title screen
    uint32_t topLevel = 0;
    int32_t before[5] = {};  // the table's scores when the game began
    struct Game {
        uint64_t tick;
        int32_t score;
        uint32_t level;
    };
    std::vector<Game> games;
    bool leaving = false;
    // Replays of games that placed, in the order they came: the place
    // taken, and the text as the header, the body up to there and the end.
    struct Kept {
        int place;
        size_t body;
        std::string ending;
    };
    std::vector<Kept> kept;
    bool keep = false;  // kept replays are written at the end
    // Played in real time: the machine keeps its own time as the virtual
    // clock does, held back to the host's, and a front end's events are
    // held until the next tick, where a script's events come.
    bool live = false;
    std::vector<InputEvent> held;
    bool inTick = false;

    // The tick a leave or quit asked for now comes at in a replay.  Played
    // in real time, a request between ticks (the window closed, a signal)
    // mostly ends the host's wait for the next one, which then comes at
    // once: the program sees it from that tick on, and it is that tick's,
    // and no halt ends early for it.
    uint64_t RequestTick() {
        if (!live || inTick) return m->Ticks();
        m->keyboard().TakeEvent();
        return m->Ticks() + 1;
    }

    // ---- a replay played or checked
    Replay replay;
    std::string path;     // as given
    std::string tempDir;  // its own game directory
    size_t nextLeave = 0, nextQuit = 0, nextCheck = 0;
    std::optional<std::string> failure;  // where the run and the file part
    bool done = false;                   // the end of a kept replay was reached
    // Watching.
    int speed = 1;
    bool paused = false;
    bool skipping = false;  // to the next game
    uint64_t baseHostNs = 0, baseEmuNs = 0;

    void Line(const std::string& text) {
        body += text;
        if (record.Good()) {
            record.Write(text.data(), text.size());
            record.Flush();
        }
    }

    std::string Ending(bool game, int code) {
        std::string end = std::string(kTag) + "end " + std::to_string(m->Ticks()) +
                          (game ? std::string(" game") : " exit " + std::to_string(code)) + "\n";
        end += std::string(kTag) + "table " + TableHex() + "\n";
        end += std::string(kTag) + "picture " + PictureDigest(*m) + "\n";
        const size_t count = log.events.size() + log.leaves.size() + log.quits.size();
        end += std::string(kTag) + "events " + std::to_string(count) + " " + EventsDigest(log) + "\n";
        return end;
    }

    void Fail(const std::string& why) {
        if (failure) return;
        failure = why;
        m->RequestQuit();
    }

    std::string At(uint64_t tick) { return "tick " + Grouped(tick) + ": "; }
};

ReplaySession::ReplaySession() : s_(new State) {}

ReplaySession::~ReplaySession() {
    if (g_session == this) {
        g_session = nullptr;
        SetInputHooks({});
    }
    if (!s_->tempDir.empty()) {
        std::error_code ec;
        fs::remove_all(s_->tempDir, ec);
    }
    delete s_;
}

std::optional<int> ReplaySession::Prepare(Options& o, std::vector<ScriptLine>& script) {
    State& s = *s_;
    s.options = &o;
    s.volume = o.volume;
    const bool verify = !o.verifyPath.empty();
    if (o.replayPath.empty() && !verify) {
        mode_ = Mode::Record;
        return std::nullopt;
    }
    mode_ = verify ? Mode::Verify : Mode::Watch;
    std::string path = verify ? o.verifyPath : o.replayPath;
    s.path = path;
    auto refuse = [&](int code, const std::string& why) {
        std::fprintf(stderr, "zubi: %s: %s\n", s.path.c_str(), why.c_str());
        return code;
    };
    if (!verify) {
        int place = -1;
        if (path == "best") place = 0;
        else if (path.size() == 1 && path[0] >= '2' && path[0] <= '5') place = path[0] - '1';
        if (place >= 0) {
            path = (fs::path(o.gameDir.empty() ? "." : o.gameDir) / KeptReplayName(place)).string();
            if (::access(path.c_str(), F_OK) != 0) {
                std::fprintf(stderr, "zubi: --replay=%s: no replay is kept for entry %d of the table (%s)\n",
                             s.path.c_str(), place + 1, path.c_str());
                return kBadOptionExit;
            }
            s.path = path;
        }
    }
    std::string text;
    if (auto err = ReadFile(path, kMaxScriptBytes, text)) return refuse(kBadOptionExit, "cannot read it: " + *err);
    Replay& r = s.replay;
    if (auto err = ParseReplay(text, r)) return refuse(kReplayFailedExit, *err);
    if (!r.complete)
        return refuse(kReplayFailedExit,
                      "the file is cut short: its end (what the run came to, and the digest of its events) is "
                      "missing");
    if (r.eventCount != r.events.size() + r.leaves.size() + r.quits.size() || EventsDigest(r) != r.eventsDigest)
        return refuse(kReplayFailedExit,
                      "the events are not those the replay was made with (their digest differs): an event was "
                      "changed, added or taken out");
    if (r.program != ZUBI_VERSION)
        Message("this replay was made by zubi " + r.program + "; this is zubi " ZUBI_VERSION);
    // The data files, as this run would read them.
    for (const Replay::DataFile& f : r.files) {
        bool present = false;
        const std::string digest = FileDigest(DataFileOf(o, f.name), present);
        if (present == f.present && digest == f.digest) continue;
        const std::string why = !f.present ? "the replay was made without the data file " + f.name + ", which is here"
                                : !present ? "the data file " + f.name + " the replay was made with is missing"
                                           : "the data file " + f.name + " is not the one the replay was made with";
        if (verify || !o.replayAnyway)
            return refuse(kReplayFailedExit, why + (verify ? "" : " (--replay-anyway plays it)"));
        Message("warning: " + why + "; played anyway");
    }
    // The options that decide the run are the file's; the command line
    // chooses only where it is shown.  The AdLib's emulator changes what is
    // heard: another one than the player's is refused.
    const std::string opl(OplName(o.opl));
    for (const auto& [name, value] : {std::pair{"--machine", r.machine}, {"--cards", r.cards}})
        if (auto err = SetOption(name, value, o)) return refuse(kReplayFailedExit, *err);
    if (verify || r.opl == opl) {
        if (auto err = SetOption("--opl", r.opl, o)) return refuse(kReplayFailedExit, *err);
    } else if (!o.replayAnyway) {
        return refuse(kReplayFailedExit, "the replay was made with --opl=" + r.opl + ", this run has --opl=" + opl +
                                             " (--replay-anyway plays it so)");
    } else {
        Message("warning: the replay was made with --opl=" + r.opl + "; played with --opl=" + opl);
    }
    o.commandTail = r.switches;
    o.clock = machine::ClockMode::Virtual;
    o.inputScript.clear();
    o.recordScript.clear();
    o.maxTicks.reset();
    if (verify) {
        o.display = DisplayKind::None;
        o.audio = AudioKind::None;
        o.midi = MidiKind::None;
        o.snaps.clear();
        o.tracePath.clear();
    } else if (o.audio == AudioKind::Auto && o.display != DisplayKind::None) {
        o.audio = AudioKind::Sdl;
    }
    // A game directory of its own: the table the replay started from and
    // the data files of this run, so that nothing is written where the
    // player keeps a game.
    std::string temp = (fs::temp_directory_path() / "zubi-replay-XXXXXX").string();
    if (::mkdtemp(temp.data()) == nullptr)
        return refuse(kReplayFailedExit, std::string("cannot make a directory to play it in: ") + std::strerror(errno));
    s.tempDir = temp;
    for (const char* name : kGameDataFiles) {
        const std::string from = DataFileOf(o, name);
        std::error_code ec;
        if (!from.empty()) fs::create_symlink(fs::absolute(from, ec), fs::path(temp) / name, ec);
    }
    if (r.scores) {
        OutputFile table;
        if (!table.Open(temp + "/SCORES.DAT")) return kReplayFailedExit;
        table.Write(r.scores->data(), r.scores->size());
        if (!table.Close()) return kReplayFailedExit;
    }
    o.gameDir = temp;
    o.dataDir.clear();
    script = r.events;
    return std::nullopt;
}

uint64_t ReplaySession::HeardSlotNs() const { return s_->live ? kHeardSlotNs : 0; }

void ReplaySession::Start(machine::Machine& m, bool frontEnd, Host host) {
    State& s = *s_;
    const Options& o = *s.options;
    s.m = &m;
    s.host = std::move(host);
    s.frontEnd = frontEnd;
    g_session = this;
    InputHooks hooks;
    // Watching, every key of a front end is the host's.  Played in real
    // time, the machine keeps its own time as the virtual clock does (every
    // halt one timer interrupt, every port access its bus time), held back
    // to the host's by the session (at each interrupt while its sound is
    // heard: HeardSlotNs), and a front end's events come at
    // the ticks, as a script's do: so the run is the one its replay gives
    // with the virtual clock, whatever the host did meanwhile.
    s.live = frontEnd && o.clock == machine::ClockMode::Real && mode_ == Mode::Record;
    if (mode_ == Mode::Watch || s.live) hooks.route = &Route;
    hooks.applied = &Applied;
    SetInputHooks(hooks);
    s.baseHostNs = machine::MonotonicNow();
    s.baseEmuNs = 0;
    if (mode_ != Mode::Record) return;
    // The header: what decides the run.
    std::string& h = s.header;
    h = std::string(kFirstLine) + std::to_string(kReplayFormat) + "\n";
    h += "# The events are TICK EVENT lines, as an input script has them; the lines \"#:\" say what\n";
    h += "# decides the run and what it came to.  zubi --verify=FILE checks it, --replay=FILE shows it.\n";
    h += std::string(kTag) + "program " ZUBI_VERSION "\n";
    h += std::string(kTag) + "machine " + std::string(MachineName(o.machine)) + "\n";
    h += std::string(kTag) + "cards " + CardsText(o.cards) + "\n";
    h += std::string(kTag) + "opl " + std::string(OplName(o.opl)) + "\n";
    h += std::string(kTag) + "switches" + (o.commandTail.empty() ? "" : " " + o.commandTail) + "\n";
    h += std::string(kTag) + "clock " + (o.clock == machine::ClockMode::Real ? "real" : "virtual") + "\n";
    for (const char* name : kGameDataFiles) {
        bool present = false;
        const std::string digest = FileDigest(DataFileOf(o, name), present);
        h += std::string(kTag) + "file " + name + " " + (present ? digest : "missing") + "\n";
    }
    const auto table = StartingTable(o);
    h += std::string(kTag) + "scores " + (table ? Hex(*table) : "none") + "\n";
    s.keep = true;
    if (!o.recordScript.empty() && s.record.Open(o.recordScript)) {
        s.record.Write(h.data(), h.size());
        s.record.Flush();
    }
}

void ReplaySession::Tick(uint64_t tick) {
    s_->inTick = true;
    TickWork(tick);
    s_->inTick = false;
}

void ReplaySession::TickWork(uint64_t tick) {
    State& s = *s_;
    machine::Machine& m = *s.m;
    Replay& r = s.replay;
    if (s.live) {
        std::vector<InputEvent> events;
        events.swap(s.held);
        for (const InputEvent& e : events) Apply(m, e);
        // Nor does an event end the next halt early: with the virtual clock
        // none does.
        m.keyboard().TakeEvent();
    }
    if (mode_ != Mode::Record && !s.failure && !s.done) {
        for (; s.nextLeave < r.leaves.size() && r.leaves[s.nextLeave] <= tick; ++s.nextLeave) m.RequestLeave();
        for (; s.nextQuit < r.quits.size() && r.quits[s.nextQuit] <= tick; ++s.nextQuit) m.RequestQuit();
    }
    Polled();
    // Checkpoints.
    if (tick % kCheckTicks == 0 && tick > 0) {
        if (mode_ == Mode::Record) {
            s.Line(std::string(kTag) + "check " + std::to_string(tick) + " score " + std::to_string(game::Score) +
                   " level " + std::to_string(game::Level) + " picture " + PictureDigest(m) + "\n");
        } else if (!s.failure && !s.done) {
            while (s.nextCheck < r.checks.size() && r.checks[s.nextCheck].tick < tick) ++s.nextCheck;
            if (s.nextCheck < r.checks.size() && r.checks[s.nextCheck].tick == tick) {
                const Replay::Check& c = r.checks[s.nextCheck++];
                if (c.score != game::Score)
                    s.Fail(s.At(tick) + "the file says score " + Grouped(int64_t{c.score}) + ", the run gives " +
                           Grouped(int64_t{game::Score}));
                else if (c.level != game::Level)
                    s.Fail(s.At(tick) + "the file says level " + std::to_string(c.level) + ", the run gives " +
                           std::to_string(game::Level));
                else if (!c.picture.empty() && c.picture != PictureDigest(m))
                    s.Fail(s.At(tick) + "the picture is not the one the file says");
            }
        }
    }
    // A game begins when its first level does, and ends when the title
    // screen is drawn again.
    const uint32_t level = game::Level;
    if (s.level == 0 && level > 0) {
        for (int i = 0; i < 5; ++i) s.before[i] = shell::Scores.entries[i].score;
        s.topLevel = 0;
        if (s.skipping) {
            s.skipping = false;
            s.baseHostNs = machine::MonotonicNow();
            s.baseEmuNs = machine::ClocksToNs(m.Now());
            if (m.mixer) m.mixer->SetVolume(s.speed > 2 ? 0 : s.volume);
        }
    }
    s.topLevel = std::max(s.topLevel, level);
    if (s.level > 0 && level == 0) {
        const int32_t score = shell::Scores.lastScore;
        s.games.push_back({tick, score, s.topLevel});
        const size_t n = s.games.size();
        if (mode_ == Mode::Record) {
            s.Line(std::string(kTag) + "game " + std::to_string(n) + " tick " + std::to_string(tick) + " score " +
                   std::to_string(score) + " level " + std::to_string(s.topLevel) + "\n");
            int place = 0;
            while (place < 5 && s.before[place] >= score) ++place;
            if (place < 5 && s.keep) s.kept.push_back({place, s.body.size(), s.Ending(true, 0)});
        } else if (!s.failure && !s.done) {
            if (n > r.games.size()) {
                s.Fail(s.At(tick) + "game " + std::to_string(n) + " ends, the file says " + Games(r.games.size()));
            } else {
                const Replay::Check& g = r.games[n - 1];
                if (g.score != score)
                    s.Fail(s.At(tick) + "the file says score " + Grouped(int64_t{g.score}) + ", the run gives " +
                           Grouped(int64_t{score}));
                else if (g.level != s.topLevel)
                    s.Fail(s.At(tick) + "the file says level " + std::to_string(g.level) + ", the run gives " +
                           std::to_string(s.topLevel));
                else if (g.tick != tick)
                    s.Fail(s.At(tick) + "game " + std::to_string(n) + " ends, the file says at tick " +
                           Grouped(g.tick));
            }
        }
    }
    s.level = level;
    if (mode_ == Mode::Record || s.failure || s.done) return;
    // The end of the replay.
    if (r.endsWithGame && tick == r.endTick) {
        if (s.games.size() != r.games.size())
            s.Fail(s.At(tick) + "the file says " + Games(r.games.size()) + ", the run gives " + Games(s.games.size()));
        else if (TableHex() != r.table) s.Fail(s.At(tick) + "the table of high scores is not the one the file says");
        else if (PictureDigest(m) != r.picture) s.Fail(s.At(tick) + "the picture is not the one the file says");
        s.done = true;
        if (mode_ == Mode::Watch) Message("the replay ends");
        m.RequestQuit();
        return;
    }
    if (!r.endsWithGame && tick > r.endTick) {
        s.Fail(s.At(r.endTick) + "the file says the program ended, the run goes on");
        return;
    }
    // Watching: at the speed chosen, held while paused; with nothing that
    // shows it, as fast as it goes.
    if (mode_ != Mode::Watch || !s.frontEnd) return;
    while (s.paused && !s.done && !m.Leaving()) {
        s.host.wait(machine::MonotonicNow() + 50000000);
        s.host.poll();
    }
    if (s.skipping) return;
    const uint64_t emu = machine::ClocksToNs(m.Now());
    const uint64_t due = s.baseHostNs + (emu - s.baseEmuNs) / static_cast<uint64_t>(s.speed);
    if (machine::MonotonicNow() + 1000000 < due) s.host.wait(due);
}

void ReplaySession::Polled() {
    State& s = *s_;
    if (mode_ != Mode::Record || !s.m) return;
    // A leave asked by the host (the window closed, a signal) is part of the
    // run: the program ends its game as ESC ends it.
    if (s.m->Leaving() && !s.leaving) {
        const uint64_t tick = s.RequestTick();
        s.log.leaves.push_back(tick);
        s.Line(std::string(kTag) + "leave " + std::to_string(tick) + "\n");
    }
    s.leaving = s.m->Leaving();
}

void ReplaySession::Quit() {
    State& s = *s_;
    s.paused = false;  // a pause of watching holds no stop
    if (mode_ != Mode::Record || !s.m) return;
    const uint64_t tick = s.RequestTick();
    s.log.quits.push_back(tick);
    s.Line(std::string(kTag) + "quit " + std::to_string(tick) + "\n");
}

void ReplaySession::Applied(machine::Machine& m, const InputEvent& e) {
    if (g_session == nullptr || g_session->mode_ != Mode::Record) return;
    State& s = *g_session->s_;
    s.log.events.push_back({m.Ticks(), e});
    s.Line(std::to_string(m.Ticks()) + " " + EventText(e) + "\n");
}

void ReplaySession::Route(machine::Machine& m, const InputEvent& e) {
    if (g_session == nullptr) return Apply(m, e);
    State& s = *g_session->s_;
    // The key that ends a pause of the PC is the machine's at once (it
    // reaches nothing).
    if (e.kind == InputEvent::Kind::Key && m.keyboard().Paused()) return Apply(m, e);
    if (g_session->mode_ == Mode::Record) {
        s.held.push_back(e);
        return;
    }
    // Watching: the host's keys; the program sees none.
    if (e.kind == InputEvent::Kind::Stick || e.kind == InputEvent::Kind::StickNone) return;
    const std::string& k = e.name;
    auto setSpeed = [&](int speed) {
        s.speed = speed;
        s.skipping = false;
        s.baseHostNs = machine::MonotonicNow();
        s.baseEmuNs = machine::ClocksToNs(m.Now());
        if (m.mixer) m.mixer->SetVolume(speed > 2 ? 0 : s.volume);
    };
    constexpr int kSpeeds[] = {1, 2, 4, 16};
    const int at = static_cast<int>(std::find(std::begin(kSpeeds), std::end(kSpeeds), s.speed) - std::begin(kSpeeds));
    if (k == "Space" || k == "p" || k == "P") {
        s.paused = !s.paused;
        if (!s.paused) setSpeed(s.speed);
    } else if (k == "1" || k == "2" || k == "4") {
        setSpeed(k[0] - '0');
    } else if (k == "6") {
        setSpeed(16);
    } else if (k == "Right" || k == "+" || k == "=") {
        setSpeed(kSpeeds[std::min(at + 1, 3)]);
    } else if (k == "Left" || k == "-") {
        setSpeed(kSpeeds[std::max(at - 1, 0)]);
    } else if (k == "n" || k == "N" || k == "PgDn") {
        s.paused = false;
        s.skipping = true;
        if (m.mixer) m.mixer->SetVolume(0);
    } else if (k == "Esc" || k == "q" || k == "Q" || k == "Ctrl-C" || e.kind == InputEvent::Kind::CtrlBreak) {
        s.done = true;
        s.paused = false;
        m.RequestQuit();
    }
}

namespace {

// Writes `text` as the file `path`, whole or not at all.
std::optional<std::string> WriteWhole(const std::string& path, const std::string& text) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));  // errno stays
    int error = 0;
    for (size_t done = 0; done < text.size() && error == 0;) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        else done += static_cast<size_t>(n);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // As a new file of the player's (always readable and writable by them).
    const mode_t mode = (0666 & ~mask) | S_IRUSR | S_IWUSR;
    if (error == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error == 0) return std::nullopt;
    ::unlink(temp.c_str());
    errno = error;
    return std::string(std::strerror(error));
}

}  // namespace

void ReplaySession::WriteKept() {
    State& s = *s_;
    const Options& o = *s.options;
    // Beside the table that holds the games: SCORES.DAT as the run left it
    // (through a link, the file it leads to).
    const std::string scores = FileIn(o.gameDir.empty() ? "." : o.gameDir, "SCORES.DAT");
    std::string bytes;
    if (scores.empty() || ReadFile(scores, 1 << 20, bytes) || Hex(bytes) != TableHex()) return;
    const fs::path table = Followed(scores);
    const std::string dir = table.parent_path().empty() ? "." : table.parent_path().string();
    // Entry i of the table is now what slot i says: a replay kept before
    // (its old entry) or a new one; entries move down as games place.
    using Slot = std::variant<int, const State::Kept*>;
    Slot slots[5] = {0, 1, 2, 3, 4};
    for (const State::Kept& k : s.kept) {
        for (int i = 4; i > k.place; --i) slots[i] = slots[i - 1];
        slots[k.place] = &k;
    }
    auto name = [&](int i) { return dir + "/" + KeptReplayName(i); };
    std::string failed;
    // From the bottom up, so that a replay moves only to a place already
    // given up.
    for (int i = 4; i >= 0; --i) {
        if (const int* old = std::get_if<int>(&slots[i])) {
            if (*old == i) continue;
            // Only a replay moves: a file of the player's own that is none
            // stays where it is.
            struct stat st {};
            if (::lstat(name(*old).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::rename(name(*old).c_str(), name(i).c_str());
            else if (::lstat(name(i).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(name(i).c_str());
        } else if (const State::Kept* k = std::get<const State::Kept*>(slots[i]);
                   auto err = WriteWhole(name(i), s.header + s.body.substr(0, k->body) + k->ending)) {
            // A directory that takes no new file was told at the start.
            const int error = errno;
            ::unlink(name(i).c_str());
            if (failed.empty() && error != EACCES && error != EPERM && error != EROFS)
                failed = "cannot keep the replay of entry " + std::to_string(i + 1) + " in " + name(i) + ": " + *err +
                         " (the score is kept)";
        }
    }
    if (!failed.empty()) Message(failed);
}

int ReplaySession::Finish(int code) {
    State& s = *s_;
    SetInputHooks({});
    if (g_session == this) g_session = nullptr;
    if (!s.m) return code;
    machine::Machine& m = *s.m;
    Replay& r = s.replay;
    if (mode_ == Mode::Record) {
        const std::string end = s.Ending(false, code);
        if (s.record.Good()) {
            s.record.Write(end.data(), end.size());
            s.record.Close();
        }
        if (code == 0 && s.keep && !s.kept.empty()) WriteKept();
        return code;
    }
    if (!s.failure && !s.done) {
        // The end of the program, where the file says it came.
        if (r.endsWithGame)
            s.Fail(s.At(m.Ticks()) + "the program ended, the file says its game ends at tick " + Grouped(r.endTick));
        else if (m.Ticks() != r.endTick)
            s.Fail(s.At(m.Ticks()) + "the program ended, the file says at tick " + Grouped(r.endTick));
        else if (code != r.exitCode)
            s.Fail(s.At(m.Ticks()) + "the file says exit code " + std::to_string(r.exitCode) + ", the run gives " +
                   std::to_string(code));
        else if (s.games.size() != r.games.size())
            s.Fail(s.At(m.Ticks()) + "the file says " + Games(r.games.size()) + ", the run gives " +
                   Games(s.games.size()));
        else if (TableHex() != r.table)
            s.Fail(s.At(m.Ticks()) + "the table of high scores is not the one the file says");
        else if (PictureDigest(m) != r.picture)
            s.Fail(s.At(m.Ticks()) + "the last picture is not the one the file says");
    }
    if (mode_ == Mode::Watch) {
        if (s.failure) Message(s.path + ": " + *s.failure);
        return s.failure ? kReplayFailedExit : 0;
    }
    if (s.failure) {
        std::fprintf(stderr, "zubi: %s: %s\n", s.path.c_str(), s.failure->c_str());
        return kReplayFailedExit;
    }
    const State::Game* best = nullptr;
    for (const State::Game& g : s.games)
        if (!best || g.score > best->score) best = &g;
    std::string line = "verified: " + Games(s.games.size());
    if (best) line += ", best " + Grouped(int64_t{best->score}) + " (level " + std::to_string(best->level) + ")";
    line += ", " + PlayTime(machine::ClocksToNs(m.Now())) + " of play\n";
    std::fputs(line.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kOutputFailedExit;
}

}  // namespace host
