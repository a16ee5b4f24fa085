// SPDX-License-Identifier: MIT
#include "host/gamedir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace host {

namespace {

// Where the data files lie, seen from the directory of the installed binary.
#ifdef ZUBI_DATA_FROM_BIN
constexpr const char* kDataFromBin = ZUBI_DATA_FROM_BIN;
#else
constexpr const char* kDataFromBin = "../share/zubi";
#endif

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsDataFile(const std::string& name) {
    const std::string upper = Upper(name);
    for (const char* f : kGameDataFiles)
        if (upper == f) return true;
    return false;
}

// The files of the game directory that the program reads.
bool IsReadByTheGame(const std::string& name) { return IsDataFile(name) || Upper(name) == "SCORES.DAT"; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The path with the symbolic links of its last part followed, as opening
// it for writing would follow them (also to a file yet to be made).
fs::path Followed(fs::path p) {
    for (int i = 0; i < 40; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

// Whether writing `path` would write a file that the program reads.
std::optional<std::string> GameFileAt(const std::string& path) {
    struct stat gameDir {}, target {};
    if (::stat(".", &gameDir) != 0) return std::nullopt;
    // The same file under another name (a hard link, a link to a link).
    if (::stat(path.c_str(), &target) == 0) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(".", ec)) {
            const std::string name = e.path().filename().string();
            struct stat st {};
            if (IsReadByTheGame(name) && ::stat(name.c_str(), &st) == 0 && SameFile(st, target)) return name;
        }
    }
    // A file of the game directory yet to be made, named in any case.
    const fs::path p = Followed(path);
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    struct stat in {};
    if (::stat(dir.c_str(), &in) == 0 && SameFile(in, gameDir) && IsReadByTheGame(p.filename().string()))
        return Upper(p.filename().string());
    return std::nullopt;
}

std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies `from` to `to` unless `to` already holds the same bytes; a new copy
// is written beside the old one and takes its place whole.
bool Refresh(const fs::path& from, const fs::path& to) {
    const std::string bytes = Contents(from);
    std::error_code ec;
    if (fs::exists(to, ec) && Contents(to) == bytes) return true;
    const fs::path part = to.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    fs::rename(part, to, ec);
    return !ec;
}

void MakeAbsolute(std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    if (!ec) path = p.string();
}

}  // namespace

bool HoldsGameData(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (IsDataFile(e.path().filename().string())) return true;
    return false;
}

std::string InstalledDataDirectory(const std::string& exe) {
    const fs::path bin = fs::path(exe).parent_path();
    // A binary with its data beside it is not an installed one.
    if (HoldsGameData(bin.string())) return {};
    std::error_code ec;
    const fs::path data = fs::weakly_canonical(bin / kDataFromBin, ec);
    if (ec || !HoldsGameData(data.string())) return {};
    return data.string();
}

std::string UserGameDirectory(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is to be ignored.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return (fs::path(xdgDataHome) / "zubi").string();
    if (home == nullptr || home[0] == 0) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] == 0) return {};
    return (fs::path(home) / ".local" / "share" / "zubi").string();
}

std::optional<std::string> OutputNamingGameFile(const Options& o) {
    std::vector<std::pair<std::string, std::string>> outputs;  // the option as given, its file
    if (!o.recordScript.empty()) outputs.emplace_back("--record=" + o.recordScript, o.recordScript);
    if (!o.tracePath.empty()) outputs.emplace_back("--trace=" + o.tracePath, o.tracePath);
    if (o.audio == AudioKind::Wav) outputs.emplace_back("--audio=wav:" + o.wavPath, o.wavPath);
    if (o.midi == MidiKind::File) outputs.emplace_back("--midi=file:" + o.midiTarget, o.midiTarget);
    for (const Snap& s : o.snaps)
        outputs.emplace_back("--snap=" + std::to_string(s.tick) + ":" + s.path, s.path);
    for (const auto& [option, path] : outputs)
        if (auto name = GameFileAt(path)) return option + " would overwrite " + *name + ", which the game reads";
    return std::nullopt;
}

std::optional<std::string> EnterGameDirectory(Options& options) {
    std::error_code ec;
    if (HoldsGameData(fs::current_path(ec).string())) return std::nullopt;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const std::string data = InstalledDataDirectory(exe.string());
    if (data.empty()) return std::nullopt;

    const std::string user = UserGameDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (user.empty()) return "no home directory for the game directory; playing in the current directory";
    fs::create_directories(user, ec);
    if (ec) return "cannot create " + user + ": " + ec.message();
    for (const char* f : kGameDataFiles) {
        const fs::path from = fs::path(data) / f;
        if (!fs::exists(from, ec)) continue;
        if (!Refresh(from, fs::path(user) / f)) return "cannot copy " + from.string() + " to " + user;
    }

    // The user's file names keep meaning what they meant where zubi started.
    MakeAbsolute(options.inputScript);
    MakeAbsolute(options.recordScript);
    MakeAbsolute(options.tracePath);
    MakeAbsolute(options.wavPath);
    for (Snap& s : options.snaps) MakeAbsolute(s.path);
    if (options.midi == MidiKind::File) MakeAbsolute(options.midiTarget);
    if (options.midi == MidiKind::Synth && !options.midiTarget.empty() && fs::exists(options.midiTarget, ec))
        MakeAbsolute(options.midiTarget);
    if (::chdir(user.c_str()) != 0) return "cannot enter " + user;
    return std::nullopt;
}

}  // namespace host
