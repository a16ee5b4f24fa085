// SPDX-License-Identifier: MIT
// Input that reaches the machine from the host: keys and the stick, from a
// front end or a script; every event can be recorded as a script line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"

namespace host {

struct InputEvent {
    enum class Kind { Key, CtrlBreak, Stick, StickNone } kind = Kind::Key;
    std::string name;  // the key's script name
    machine::KeyCode key{};
    int x = 0, y = 0;  // -1000 .. 1000
    uint8_t buttons = 0;
};

struct ScriptLine {
    uint64_t tick;
    InputEvent event;
};

// Parses one event ("Up", "a", "Ctrl-Break", "joy 0 -1000 1", "joy none").
std::optional<InputEvent> ParseEvent(std::string_view text);
// Parses a script: one "TICK EVENT" a line, '#' starts a comment.  Answers
// an error naming the line, or nothing; the text it quotes shows every byte
// that is not printable ASCII as \xNN.
std::optional<std::string> ParseScript(std::string_view text, std::vector<ScriptLine>& out);
// The largest script file that is read.
inline constexpr size_t kMaxScriptBytes = size_t{64} << 20;
// Reads and parses the script file at `path`, which must be a regular file
// of at most kMaxScriptBytes.  Answers a one-line error naming the file, or
// nothing.
std::optional<std::string> LoadScript(const std::string& path, std::vector<ScriptLine>& out);
// The script text of an event (the inverse of ParseEvent).
std::string EventText(const InputEvent& e);

// The entry of a front end's events: applied to the machine, unless the
// session routes them elsewhere (SetInputHooks).
void Deliver(machine::Machine& m, const InputEvent& e);
// Delivers a stick's position and buttons, or that no stick is there.
void DeliverStick(machine::Machine& m, bool connected, int x, int y, uint8_t buttons);
// Applies an event to the machine and tells the observer of applied events.
// The key that ends a pause reaches nothing and is not told.
void Apply(machine::Machine& m, const InputEvent& e);

// What the session does with input: `route` takes every event a front end
// delivers instead of the machine (nullptr: applied at once); `applied` is
// told of every event applied.
struct InputHooks {
    void (*route)(machine::Machine& m, const InputEvent& e) = nullptr;
    void (*applied)(machine::Machine& m, const InputEvent& e) = nullptr;
};
void SetInputHooks(const InputHooks& hooks);

}  // namespace host
