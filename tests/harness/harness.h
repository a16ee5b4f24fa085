// SPDX-License-Identifier: MIT
// Runs program code on a virtual PC with the virtual clock, in a scratch
// directory of its own, and runs the built zubi as a user would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/options.h"
#include "machine/keyboard.h"
#include "machine/dos.h"
#include "machine/machine.h"
#include "machine/pc.h"

namespace harness {

// A scratch directory that becomes the current directory while it lives.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Copies the generated data files (every .DAT of the game directory but
    // SCORES.DAT) into the directory.
    void CopyGameData() const;
    // Puts the built zubi into the directory (a hard link, else a copy) and
    // answers its path.  Started from there, the data files beside it are
    // the directory's own: a data file removed from the directory is
    // missing for the game.
    std::string PutBinary() const;

private:
    std::string path_;
    std::string previous_;
};

// The host side of a test machine: captures console output and hands keys
// to the machine at chosen ticks.
class TestHost : public machine::Host {
public:
    explicit TestHost(machine::Machine& m) : m_(m) {}
    void ConsoleByte(uint8_t byte) override { console.push_back(static_cast<char>(byte)); }
    void Tick(uint64_t tick) override;
    void PortWrite(uint64_t tick, uint16_t port, uint16_t value, bool word) override;
    // Puts a key into the buffer when tick `tick` is delivered.
    void KeyAt(uint64_t tick, machine::KeyCode key) { keys_.emplace(tick, key); }
    void BreakAt(uint64_t tick) { breaks_.push_back(tick); }
    std::function<void(uint64_t)> onTick;

    std::string console;
    struct Write {
        uint64_t tick;
        uint16_t port, value;
        bool word;
    };
    std::vector<Write> writes;

private:
    machine::Machine& m_;
    std::multimap<uint64_t, machine::KeyCode> keys_;
    std::vector<uint64_t> breaks_;
};

// Puts the program back as it is when it starts: the run-time (exit chain,
// heap) and every global of every unit.
void ResetProgram();

// A virtual PC ready for program code: the machine is current, the
// program is as at its start (ResetProgram).
class Pc {
public:
    explicit Pc(machine::MachineType type = machine::MachineType::Vga, const host::Options& options = host::Options());
    ~Pc();
    machine::Machine& m() { return pc_->machine(); }
    // The PC's devices.
    machine::Pc& devices() { return *pc_; }
    TestHost& host() { return *host_; }
    void SetCommandTail(const std::string& tail);
    // Runs `body` as the program's main body: the run-time starts, and
    // every way out (Halt, RunError, Ctrl-C) ends here with the exit code.
    int Run(std::function<void()> body);

private:
    std::unique_ptr<machine::Pc> pc_;
    std::unique_ptr<TestHost> host_;
};

// The result of running the built zubi binary.
struct Process {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs zubi with the arguments in `dir`, with --display=none and the
// virtual clock unless the arguments say otherwise.
Process RunZubi(const std::vector<std::string>& args, const std::string& dir, const std::string& stdinText = "",
                const std::string& binary = ZUBI_BINARY);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A parameterised case's name made of `text`: its letters and digits, each
// run of anything else between them one underscore.
std::string CaseName(std::string_view text);

}  // namespace harness
