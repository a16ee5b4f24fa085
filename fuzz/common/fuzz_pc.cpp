// SPDX-License-Identifier: MIT
#include "common/fuzz_pc.h"

#include "common/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/output/sound_setup.h"
#include "host/run/options.h"
#include "host/run/session.h"
#include "machine/dos.h"
#include "platform/runtime.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

// Gives the fuzz targets a scratch directory of data files and a virtual PC that runs one body to
// its exit code. EnterScratchDir must come first, since the file writers build their paths from
// the directory name kept here. A run then builds a new PC, attaches a key-feeding host, passes
// the body through a global pointer and undoes the global state afterwards. A failed check aborts,
// which the fuzzer records as a crash.
std::string g_scratch;

// The host of a fuzz run: no console, a key at every tick.
class FuzzHost : public machine::Host {
public:
    // Keeps a reference to the keys, not a copy, so the setup they come from must outlive the run.
    FuzzHost(machine::Machine& m, const std::vector<machine::KeyCode>& keys) : m_(m), keys_(keys) {}
    void ConsoleByte(uint8_t) override {}
    void Tick(uint64_t) override {
        if (keys_.empty()) return;
        // The index wraps: with three keys, the fourth tick pushes the first key again.
        m_.keyboard().Push(keys_[next_ % keys_.size()]);
        ++next_;
    }

private:
    machine::Machine& m_;
    const std::vector<machine::KeyCode>& keys_;
    size_t next_ = 0;
};

// Set only while a program runs; the trampoline is a plain function and has no other way to reach
// the caller's body.
const std::function<void()>* g_body = nullptr;
void Trampoline() {
    platform::Run([] { (*g_body)(); });
}

}  // namespace

void EnterScratchDir() {
    if (!g_scratch.empty()) return;
    std::string tmpl = (fs::temp_directory_path() / "zubi-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) Fail("no scratch directory");
    g_scratch = tmpl;
    for (const auto& e : fs::directory_iterator(ZUBI_GAME_DIR)) {
        // The score table is left out, so a run finds one only if a target has written it.
        const std::string name = e.path().filename().string();
        if (name.ends_with(".DAT") && name != "SCORES.DAT") fs::copy_file(e.path(), g_scratch + "/" + name);
    }
    fs::current_path(g_scratch);
    // The scratch directory goes with the process.
    std::atexit([] {
        // The error code overload keeps a failed removal from throwing during process exit.
        std::error_code ec;
        fs::remove_all(g_scratch, ec);
    });
}

void WriteFile(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(g_scratch + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string GameFile(const char* name) {
    std::ifstream in(std::string(ZUBI_GAME_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void RestoreFile(const char* name) {
    const std::string bytes = GameFile(name);
    WriteFile(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int RunProgram(const RunSetup& setup, const std::function<void()>& body) {
    host::Options options;
    options.display = host::DisplayKind::None;
    options.audio = host::AudioKind::None;
    options.midi = host::MidiKind::None;
    options.clock = machine::ClockMode::Virtual;
    options.machine = setup.type;
    if (!setup.adlib) options.cards.Without(machine::Card::Adlib);
    if (!setup.tandy) options.cards.Without(machine::Card::Tandy);
    if (!setup.cms) options.cards.Without(machine::Card::Cms);
    if (!setup.mpu401) options.cards.Without(machine::Card::Mpu401);

    const auto pc = machine::BuildPc(host::PcConfigOf(options));
    machine::Machine& m = pc->machine();
    host::AttachSound(*pc, options);
    FuzzHost fuzzHost(m, setup.keys);
    m.SetHost(&fuzzHost);
    m.dos().SetCommandTail(setup.commandTail);
    machine::Machine::SetCurrent(&m);
    platform::ResetRuntime();

    g_body = &body;
    const int code = machine::RunProgram(m, &Trampoline);
    g_body = nullptr;
    // Poison set by the body would otherwise stay on the heap's bytes after the run. For a body
    // that noted no heap start this does nothing.
    UnpoisonHeap();
    // The host is declared after the PC and so is destroyed before it; detaching it here leaves
    // the machine no dangling pointer.
    m.SetHost(nullptr);
    machine::Machine::SetCurrent(nullptr);
    return code;
}

void ExpectNamedExit(int code) {
    switch (code) {
        case 0:
        case 2:
        case 3:
        case 4:
        case 5:
        case 100:
        case 203: return;
        default: std::fprintf(stderr, "zubi fuzz: the program ended with exit code %d\n", code); std::abort();
    }
}

void Fail(const char* what) {
    std::fprintf(stderr, "zubi fuzz: %s\n", what);
    std::abort();
}

machine::KeyCode Key(std::string_view name) {
    auto key = machine::KeyByName(name);
    if (!key) Fail("unknown key name");
    return *key;
}

}  // namespace fuzz
