// SPDX-License-Identifier: MIT
#include "host/run/gamedir.h"

#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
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

// Whether writing `path` would write a file that the program reads from
// the directory `game`.
std::optional<std::string> GameFileAt(const std::string& path, const std::string& game) {
    struct stat gameDir {
    }, target{};
    if (::stat(game.c_str(), &gameDir) != 0) return std::nullopt;
    // The same file under another name (a hard link, a link to a link).
    if (::stat(path.c_str(), &target) == 0) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(game, ec)) {
            const std::string name = e.path().filename().string();
            struct stat st {};
            if (IsReadByTheGame(name) && ::stat(e.path().c_str(), &st) == 0 && SameFile(st, target)) return name;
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

bool SameDirectory(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && SameFile(sa, sb);
}

// The SCORES.DAT that the program finds in `dir` (in any letter case, an
// exact match first), or empty when there is none.
std::string ScoresIn(const std::string& dir) {
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, "SCORES.DAT") == 0) {
                found = e->d_name;
                if (found == "SCORES.DAT") break;
            }
        }
        ::closedir(d);
    }
    return found.empty() ? found : dir + "/" + found;
}

// Whether the program may rewrite the file at `path` in place.
bool WritableInPlace(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0 &&
           ::access(path.c_str(), W_OK) == 0;
}

std::string ErrnoText() { return std::error_code(errno, std::generic_category()).message(); }

// The save of the scores writes a new table beside the old one and puts it
// in the old one's place (beside the file it leads to, for a SCORES.DAT
// that is a symbolic link); a directory that takes no new file leaves only
// the rewriting of the table in place, where there is one that may be
// written.  Answers the warning for the player, or nothing when the save
// will work.
std::optional<std::string> SaveWarning(const std::string& dir) {
    std::error_code ec;
    const std::string shown = dir == "." ? fs::current_path(ec).string() : dir;
    const std::string scores = ScoresIn(dir);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        const std::string why = ErrnoText();
        if (!scores.empty() && WritableInPlace(scores))
            return "the game directory " + shown + " cannot be written (" + why +
                   "): the scores are kept by rewriting SCORES.DAT in place, not atomically";
        return "scores cannot be kept: the game directory " + shown + " cannot be written: " + why;
    }
    if (scores.empty() || !fs::is_symlink(fs::symlink_status(scores, ec))) return std::nullopt;
    const fs::path target = Followed(scores).lexically_normal();
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (::access(parent.c_str(), W_OK | X_OK) == 0) return std::nullopt;
    const std::string why = ErrnoText();
    if (WritableInPlace(target.string()))
        return "the directory " + parent.string() + " of the table that SCORES.DAT leads to cannot be written (" + why +
               "): the scores are kept by rewriting " + target.string() + " in place, not atomically";
    return "scores cannot be kept: the directory " + parent.string() + " of the table that SCORES.DAT leads to " +
           "cannot be written: " + why;
}

}  // namespace

std::filesystem::path Followed(std::filesystem::path p) {
    for (int i = 0; i < 40; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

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
    for (const Snap& s : o.snaps) outputs.emplace_back("--snap=" + std::to_string(s.tick) + ":" + s.path, s.path);
    std::vector<std::string> dirs{o.gameDir.empty() ? "." : o.gameDir};
    if (!o.dataDir.empty()) dirs.push_back(o.dataDir);
    for (const auto& [option, path] : outputs)
        for (const std::string& dir : dirs)
            if (auto name = GameFileAt(path, dir))
                return option + " would overwrite " + *name + ", which the game reads";
    return std::nullopt;
}

std::optional<std::string> ChooseGameDirectory(Options& o) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const std::string installed = ec ? std::string() : InstalledDataDirectory(exe.string());
    // The data files beside the binary: a build tree or an unpacked copy.
    const std::string beside = !ec && installed.empty() && HoldsGameData(exe.parent_path().string())
                                   ? exe.parent_path().string()
                                   : std::string();
    if (!o.gameDir.empty()) {
        o.dataDir = installed.empty() ? beside : installed;
    } else if (!installed.empty()) {
        o.gameDir = UserGameDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
        o.dataDir = installed;
        if (o.gameDir.empty()) return "scores cannot be kept: there is no home directory for the game directory";
    } else if (!beside.empty() && !HoldsGameData(".")) {
        // Started where there are no data files: the directory of the
        // binary is the game directory, as if started there.
        o.gameDir = beside;
        o.dataDir.clear();
    } else {
        // Started where there are data files: that directory over the data
        // beside the binary (when there are any).
        o.gameDir = ".";
        o.dataDir = beside;
    }
    if (!o.dataDir.empty() && SameDirectory(o.gameDir, o.dataDir)) o.dataDir.clear();
    fs::create_directories(o.gameDir, ec);
    if (ec) return "scores cannot be kept: cannot make the game directory " + o.gameDir + ": " + ec.message();
    if (!fs::is_directory(o.gameDir, ec))
        return "scores cannot be kept: the game directory " + o.gameDir + " is not a directory";
    return SaveWarning(o.gameDir);
}

}  // namespace host
