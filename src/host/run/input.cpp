// SPDX-License-Identifier: MIT
#include "host/run/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/run/options.h"

namespace host {

namespace {

// Turns script text into timed input events, and hands events from scripts or front ends to the
// machine. LoadScript reads a file and gives its text to ParseScript, which has ParseEvent read
// the event of each line; EventText goes the other way. A front end's event enters at Deliver,
// which passes it to the route hook if one is set, else to Apply, which changes the keyboard or
// the stick and then calls the applied hook. A route hook that wants an event to reach the machine
// must call Apply, since Deliver would call the hook again.
InputHooks g_hooks;

// How much of a bad line an error quotes.
constexpr size_t kQuoted = 40;

// Text of a script as an error quotes it: printable ASCII as it is, every
// other byte as \xNN, cut after kQuoted bytes.
std::string Quoted(std::string_view s) { return "'" + Printable(s, kQuoted) + (s.size() > kQuoted ? "..." : "") + "'"; }

// Dropping '\r' lets lines that end in CR LF parse like the others.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The whole text must be a decimal number: "12x" stops before the end, and empty text, a leading
// '+' and a value too large for int fail as well.
bool Number(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The words are views into the text of `s`, which must outlive them. Each pass trims first, so a
// run of blanks gives no empty word.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    while (true) {
        s = Trim(s);
        if (s.empty()) break;
        size_t n = s.find_first_of(" \t");
        words.push_back(s.substr(0, n));
        if (n == std::string_view::npos) break;
        s.remove_prefix(n);
    }
    return words;
}

}  // namespace

std::optional<InputEvent> ParseEvent(std::string_view text) {
    text = Trim(text);
    InputEvent e;
    if (text == "Ctrl-Break") {
        e.kind = InputEvent::Kind::CtrlBreak;
        e.name = text;
        return e;
    }
    // The blank after "joy" is part of the test, so other names that begin with these letters go
    // on to the key lookup.
    if (text.starts_with("joy ") || text.starts_with("joy\t")) {
        const auto w = Words(text.substr(4));
        if (w.size() == 1 && w[0] == "none") {
            e.kind = InputEvent::Kind::StickNone;
            return e;
        }
        int x = 0, y = 0, b = 0;
        if (w.size() != 3 || !Number(w[0], x) || !Number(w[1], y) || !Number(w[2], b)) return std::nullopt;
        // The limit of 15 keeps the buttons to four bits, so the cast to uint8_t below loses
        // nothing.
        if (x < -1000 || x > 1000 || y < -1000 || y > 1000 || b < 0 || b > 15) return std::nullopt;
        e.kind = InputEvent::Kind::Stick;
        e.x = x;
        e.y = y;
        e.buttons = static_cast<uint8_t>(b);
        return e;
    }
    auto key = machine::KeyByName(text);
    if (!key) return std::nullopt;
    e.kind = InputEvent::Kind::Key;
    e.name = text;
    e.key = *key;
    return e;
}

// Lines are appended to `out`; after an error it still holds those parsed before the bad line.
std::optional<std::string> ParseScript(std::string_view text, std::vector<ScriptLine>& out) {
    int lineNo = 0;
    uint64_t lastTick = 0;
    while (!text.empty()) {
        ++lineNo;
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        // A '#' starts a comment, except where it is the key itself ("10 #").
        std::string_view body = Trim(line);
        // The line is already counted here, so blank and comment lines keep the numbers in errors
        // true to the file.
        if (body.empty() || body.front() == '#') continue;
        const size_t sp = body.find_first_of(" \t");
        if (sp == std::string_view::npos) return "line " + std::to_string(lineNo) + ": expected TICK EVENT";
        uint64_t tick = 0;
        const std::string_view tickText = body.substr(0, sp);
        auto [p, ec] = std::from_chars(tickText.data(), tickText.data() + tickText.size(), tick);
        if (ec != std::errc() || p != tickText.data() + tickText.size())
            return "line " + std::to_string(lineNo) + ": bad tick " + Quoted(tickText);
        std::string_view ev = Trim(body.substr(sp));
        // The search runs on the trimmed event: "10 a # note" gives "a", while in "10 #" the '#'
        // has lost its blank and stays as the key.
        if (const size_t hash = ev.find(" #"); hash != std::string_view::npos) ev = Trim(ev.substr(0, hash));
        auto e = ParseEvent(ev);
        if (!e) return "line " + std::to_string(lineNo) + ": unknown event " + Quoted(ev);
        // Equal ticks pass, so several events can share one tick, in the order of their lines.
        if (tick < lastTick) return "line " + std::to_string(lineNo) + ": ticks must not go backwards";
        lastTick = tick;
        // The event owns its name as a string, so `out` stays valid once the script's text is
        // gone.
        out.push_back({tick, *e});
    }
    return std::nullopt;
}

std::string EventText(const InputEvent& e) {
    switch (e.kind) {
        case InputEvent::Kind::Key:
        case InputEvent::Kind::CtrlBreak: return e.name;
        case InputEvent::Kind::StickNone: return "joy none";
        case InputEvent::Kind::Stick:
            // std::to_string takes the uint8_t as an int, so buttons 1 is written as the digit
            // "1".
            return "joy " + std::to_string(e.x) + " " + std::to_string(e.y) + " " + std::to_string(e.buttons);
    }
    return {};
}

std::optional<std::string> LoadScript(const std::string& path, std::vector<ScriptLine>& out) {
    // Opened without waiting, so that a FIFO is refused instead of waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "cannot read the input script " + path + ": " + std::strerror(errno);
    std::string text;
    std::optional<std::string> error;
    struct stat st {};
    // The descriptor is examined, not the path, so the checks hold for the very file that is read.
    if (::fstat(fd, &st) != 0) {
        error = "cannot read the input script " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = "the input script " + path + " is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxScriptBytes) {
        error = "the input script " + path + " is larger than 64 MiB";
    } else {
        // A file that grows while it is read is cut off at the limit too.
        text.resize(static_cast<size_t>(st.st_size) + 1);
        size_t got = 0;
        while (!error) {
            // The buffer starts one byte above the reported size, so a file of 10 bytes fills 10
            // of 11 and the next read finds the end without growing it. The cap of one byte over
            // the limit is enough to notice a file that is too large.
            if (got == text.size()) text.resize(std::min(text.size() * 2, kMaxScriptBytes + 1));
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = "cannot read the input script " + path + ": " + std::strerror(errno);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got > kMaxScriptBytes) error = "the input script " + path + " is larger than 64 MiB";
        }
        // Cuts off the unused zero bytes, which would otherwise be parsed as script text.
        text.resize(got);
    }
    ::close(fd);
    if (error) return error;
    if (auto err = ParseScript(text, out)) return path + ": " + *err;
    return std::nullopt;
}

// Position and buttons are copied even when no stick is connected; Apply ignores them then and
// resets the stick to its defaults.
void DeliverStick(machine::Machine& m, bool connected, int x, int y, uint8_t buttons) {
    InputEvent e;
    e.kind = connected ? InputEvent::Kind::Stick : InputEvent::Kind::StickNone;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    Deliver(m, e);
}

void Deliver(machine::Machine& m, const InputEvent& e) {
    if (g_hooks.route) g_hooks.route(m, e);
    else Apply(m, e);
}

void Apply(machine::Machine& m, const InputEvent& e) {
    // The key that ends a pause reaches nothing.
    const bool swallowed = e.kind == InputEvent::Kind::Key && m.keyboard().Paused();
    switch (e.kind) {
        case InputEvent::Kind::Key: m.keyboard().Push(e.key); break;
        case InputEvent::Kind::CtrlBreak: m.keyboard().Break(); break;
        case InputEvent::Kind::Stick:
            // No range is checked here: ParseEvent limits what a script gives, but values from
            // DeliverStick arrive as they are.
            m.stick = {true, e.x, e.y, e.buttons};
            m.keyboard().Notify();
            break;
        case InputEvent::Kind::StickNone:
            m.stick = {};
            m.keyboard().Notify();
            break;
    }
    // `swallowed` was worked out before the switch because Push may end the pause, after which
    // Paused() could no longer tell that this key was used up.
    if (g_hooks.applied && !swallowed) g_hooks.applied(m, e);
}

// Replaces both hooks together; a default InputHooks brings back direct application with no
// observer.
void SetInputHooks(const InputHooks& hooks) { g_hooks = hooks; }

}  // namespace host
