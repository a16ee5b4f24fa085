// SPDX-License-Identifier: MIT
#include "harness/harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/output/sound_setup.h"
#include "host/run/session.h"
#include "machine/dos.h"
#include "game/playloop.h"
#include "input/joystick.h"
#include "platform/runtime.h"
#include "shell/startup.h"
#include "sound/device.h"
#include "support/timer.h"
#include "video/mode.h"

namespace fs = std::filesystem;

namespace harness {

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the bytes as they are on disk.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X's in place, so the template has to be a writable string of its
    // own.
    std::string tmpl = (fs::temp_directory_path() / "zubi-test-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
    // Noted before the change of directory, since the destructor goes back to it. The current
    // directory belongs to the whole process, so nested scratch directories must end in reverse
    // order.
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Leaves the directory before deleting it, so the process does not stand in a removed one.
    fs::current_path(previous_, ec);
    // Read-only files left by a test must not keep the directory alive.
    for (auto& e : fs::recursive_directory_iterator(path_, ec))
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    WriteFile(path_ + "/" + name, bytes);
}
std::string ScratchDir::Read(const std::string& name) const { return ReadFile(path_ + "/" + name); }
bool ScratchDir::Exists(const std::string& name) const { return fs::exists(path_ + "/" + name); }

void ScratchDir::CopyGameData() const {
    for (auto& e : fs::directory_iterator(ZUBI_GAME_DIR)) {
        const std::string name = e.path().filename().string();
        // Scores saved in the game directory stay out of the test.
        if (name.ends_with(".DAT") && name != "SCORES.DAT")
            fs::copy_file(e.path(), path_ + "/" + name, fs::copy_options::overwrite_existing);
    }
}

std::string ScratchDir::PutBinary() const {
    const std::string to = path_ + "/zubi";
    std::error_code ec;
    if (fs::exists(to, ec)) return to;
    fs::create_hard_link(ZUBI_BINARY, to, ec);
    // A hard link cannot cross file systems, and the temporary directory may be on another one, so
    // a failed link falls back to a copy.
    if (ec) fs::copy_file(ZUBI_BINARY, to, fs::copy_options::overwrite_existing);
    return to;
}

void TestHost::Tick(uint64_t tick) {
    // Keys set for the same tick arrive in the order of the KeyAt calls, as a multimap keeps equal
    // entries in insertion order. Breaks follow the keys, and onTick runs after both.
    auto range = keys_.equal_range(tick);
    for (auto it = range.first; it != range.second; ++it) m_.keyboard().Push(it->second);
    for (uint64_t t : breaks_)
        if (t == tick) m_.keyboard().Break();
    if (onTick) onTick(tick);
}

void TestHost::PortWrite(uint64_t tick, uint16_t port, uint16_t value, bool word) {
    writes.push_back({tick, port, value, word});
}

void ResetProgram() {
    platform::ResetRuntime();
    shell::ResetShell();
    game::ResetGame();
    input::ResetInput();
    video::ResetVideo();
    sound::ResetSound();
    support::ResetSupport();
    // Comes after all the resets, so none of them can undo what it connects.
    shell::ConnectUnits();
}

Pc::Pc(machine::MachineType type, const host::Options& options) {
    machine::PcConfig config = host::PcConfigOf(options);
    config.type = type;
    // Replaces whatever clock the options ask for; a Pc runs on the virtual clock in every case.
    config.clock = machine::ClockMode::Virtual;
    pc_ = machine::BuildPc(config);
    host::AttachSound(*pc_, options);
    host_ = std::make_unique<TestHost>(m());
    m().SetHost(host_.get());
    machine::Machine::SetCurrent(&m());
    ResetProgram();
}

Pc::~Pc() {
    machine::Machine::SetCurrent(nullptr);
    // The machine holds a plain pointer to the host. Members are destroyed in reverse order, which
    // would end host_ first, so the PC is released here while its host still exists.
    pc_.reset();
}

void Pc::SetCommandTail(const std::string& tail) { m().dos().SetCommandTail(tail); }

namespace {
// RunProgram is given a plain function, which cannot carry a capture, so the body waits here for
// Trampoline. There is one slot, so a body must not call Run itself.
std::function<void()> g_body;
void Trampoline() {
    platform::Run([] { g_body(); });
}
}  // namespace

int Pc::Run(std::function<void()> body) {
    g_body = std::move(body);
    const int code = machine::RunProgram(m(), &Trampoline);
    // Whatever the run left as the current machine, the test goes on with this one.
    machine::Machine::SetCurrent(&m());
    return code;
}

// The child opens its stream files after changing to `dir`, so `dir` has to be an absolute path.
// An exit code of 127 can also mean that the child could not enter `dir` or start the binary.
Process RunZubi(const std::vector<std::string>& args, const std::string& dir, const std::string& stdinText,
                const std::string& binary) {
    std::vector<std::string> full{binary};
    bool display = false, clock = false;
    for (const auto& a : args) {
        display |= a.starts_with("--display");
        clock |= a.starts_with("--clock");
    }
    // A default is added only where no argument names that switch: {"--clock=real"} runs as
    // --display=none --clock=real.
    if (!display) full.push_back("--display=none");
    if (!clock) full.push_back("--clock=virtual");
    full.insert(full.end(), args.begin(), args.end());

    // Files, not pipes: the parent reads nothing until the child has ended, and a full pipe would
    // block the child for good.
    const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr", inPath = dir + "/.stdin";
    WriteFile(inPath, stdinText);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        // The user's own config file is not read: the default one is the
        // directory's zubi/zubi.conf.
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        // Nor its cache: the synthesiser measures its soundfont afresh.
        if (!std::getenv("ZUBI_TEST_KEEP_CACHE")) ::setenv("XDG_CACHE_HOME", dir.c_str(), 1);
        const int in = ::open(inPath.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // The pointers lead into `full`, which must not change before execv; the list has to end
        // in a null pointer.
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Process p;
    // A child killed by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    p.out = ReadFile(outPath);
    p.err = ReadFile(errPath);
    ::unlink(outPath.c_str());
    ::unlink(errPath.c_str());
    ::unlink(inPath.c_str());
    return p;
}

std::string CaseName(std::string_view text) {
    std::string out;
    bool gap = false;
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            // A gap is only noted here and written before the next letter or digit, so none
            // appears at either end: "/gm, 2" becomes "gm_2". Text without letters or digits gives
            // an empty name.
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        out += c;
    }
    return out;
}

}  // namespace harness
