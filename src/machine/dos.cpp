// SPDX-License-Identifier: MIT
#include "machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "machine/keyboard.h"
#include "machine/machine.h"

namespace machine {

namespace {

uint16_t ErrnoToDos(int e) {
    switch (e) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EMFILE:
        case ENFILE: return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return 5;
        default: return 5;
    }
}

bool IsReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// Only regular files are files to DOS.  A directory, a FIFO, a device or a
// socket under a DOS name is refused as DOS refuses a directory entry that
// is not a file: access denied (5).  Nothing of it is read or written, so
// nothing can block or go on for ever.
bool IsFile(const struct stat& st) { return S_ISREG(st.st_mode); }

// Opens a host file without waiting: O_NONBLOCK keeps the open of a FIFO or
// a device from blocking (regular files ignore it), and the answer is
// checked on the descriptor itself, so nothing can be swapped in between.
// Answers the descriptor or a DOS error as -code.
int OpenFile(const std::string& path, int flags, bool wantsWrite) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return -ErrnoToDos(errno);
    struct stat st {};
    uint16_t error = 0;
    if (::fstat(fd, &st) != 0) error = ErrnoToDos(errno);
    else if (!IsFile(st) || (wantsWrite && IsReadOnly(st))) error = 5;
    if (error != 0) {
        ::close(fd);
        return -error;
    }
    return fd;
}

// Writes that find no room end short without an error, as DOS reports a
// full disk: the caller sees fewer bytes written than it asked for.
bool IsFull(int e) { return e == ENOSPC || e == EDQUOT || e == EFBIG; }

// The files that exist only while a save is under way, kept where a signal
// handler may read them: a fixed table of paths, each entry in use once its
// path is whole.
constexpr int kTemporaries = 8;
struct Temporary {
    char path[PATH_MAX];
    std::atomic<bool> used{false};
};
Temporary g_temporaries[kTemporaries];
static_assert(std::atomic<bool>::is_always_lock_free);

// Enters `path` in the table; answers its entry, or -1 when there is no room.
int KeepTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < kTemporaries; ++i) {
        Temporary& t = g_temporaries[i];
        if (t.used.load()) continue;
        std::memcpy(t.path, path.c_str(), path.size() + 1);
        t.used.store(true);
        return i;
    }
    return -1;
}

void ForgetTemporary(int slot) {
    if (slot >= 0) g_temporaries[slot].used.store(false);
}

// Holds back every signal while it lives: a file is made and entered in
// the table, or renamed and taken out of it, with no signal in between.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        held_ = ::pthread_sigmask(SIG_BLOCK, &all, &previous_) == 0;
    }
    ~SignalsHeld() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
    bool held_ = false;
};

// Eight hexadecimal digits that differ from run to run and from process to
// process.
void UniqueName(char (&name)[9]) {
    static uint64_t state = 0;
    if (state == 0) state = MonotonicNow() ^ (static_cast<uint64_t>(::getpid()) << 32);
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(z));
}

// The file that opening `link` would open (or make): its symbolic links
// followed, each relative one from the directory it lies in.  Empty for a
// loop of links.
std::string Followed(std::string path) {
    for (int i = 0; i < 40; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) return {};
        to.resize(static_cast<size_t>(n));
        if (to[0] != '/') {
            const size_t slash = path.rfind('/');
            to = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + to;
        }
        path = to;
    }
    return {};
}

bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = ::write(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = ENOSPC;
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// The whole of a regular file, or false with errno.
bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return false;
        }
        if (r == 0) break;
        bytes.append(buffer, static_cast<size_t>(r));
    }
    ::close(fd);
    return true;
}

// Whether a directory refuses a new file or a rename for want of the right.
bool Refused(int e) { return e == EACCES || e == EPERM || e == EROFS; }

}  // namespace

void Dos::DropTemporaryFiles() {
    for (Temporary& t : g_temporaries)
        if (t.used.load()) ::unlink(t.path);
}

Dos::Dos(Machine& m) : m_(m) {
    std::fill(std::begin(fds_), std::end(fds_), -1);
    SetCommandTail("");
}

Dos::~Dos() {
    for (int& fd : fds_)
        if (fd >= 0) ::close(fd);
    // A file of a name of its own that the program left behind.
    for (const Unique& u : uniques_) {
        ::unlink(u.path.c_str());
        ForgetTemporary(u.slot);
    }
}

void Dos::Settled(const std::string& path) {
    auto it = std::find_if(uniques_.begin(), uniques_.end(), [&](const Unique& u) { return u.path == path; });
    if (it == uniques_.end()) return;
    ForgetTemporary(it->slot);
    uniques_.erase(it);
}

// ---- console --------------------------------------------------------------------

void Dos::WriteChar(uint8_t ch) {
    m_.Sync();
    m_.host().ConsoleByte(ch);
}

uint8_t Dos::ReadChar() {
    if (pendingScan_ >= 0) {
        const auto scan = static_cast<uint8_t>(pendingScan_);
        pendingScan_ = -1;
        return scan;
    }
    m_.Sync();
    // Only a key ends the wait, or the stop that the host forces (the
    // caller ends the program then).
    while (m_.keyboard().Empty()) {
        if (m_.QuitForced()) return 0;
        m_.IdleUntilInput();
    }
    const KeyCode k = m_.keyboard().Pop();
    if (k.ch == 0 || k.ch == 0xE0) {
        // An extended key: 0 now, its scan code at the next read.  The empty
        // entry of Ctrl-Break reads as 0 and then 0 as well.
        pendingScan_ = k.scan;
        return 0;
    }
    return k.ch;
}

// ---- files ------------------------------------------------------------------------

void Dos::SetDirectories(std::string game, std::string data) {
    game_ = game.empty() ? "." : std::move(game);
    data_ = std::move(data);
}

bool Dos::GameDirectoryExists() const {
    struct stat st {};
    return ::stat(game_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint16_t Dos::Resolve(const std::string& name, std::string& path, bool mustExist, bool* inData) const {
    if (inData) *inData = false;
    const uint16_t error = ResolveIn(game_, name, path, mustExist);
    if (error == 0 || !mustExist || data_.empty()) return error;
    if (ResolveIn(data_, name, path, true) != 0) return error;
    if (inData) *inData = true;
    return 0;
}

uint16_t Dos::ResolveIn(const std::string& root, const std::string& name, std::string& path, bool mustExist) {
    if (name.empty()) return 2;
    std::string dir = root;
    size_t start = 0;
    for (;;) {
        const size_t sep = name.find_first_of("\\/", start);
        const std::string part = name.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        const bool last = sep == std::string::npos;
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) {
            // Drive letters, the root and parent directories lie outside the
            // game directory: such a path does not exist here.
            return last ? 2 : 3;
        }
        std::string found;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                if (::strcasecmp(e->d_name, part.c_str()) == 0) {
                    found = e->d_name;
                    if (found == part) break;  // an exact match wins over another case
                }
            }
            ::closedir(d);
        }
        if (last) {
            if (found.empty() && mustExist) return 2;
            path = dir + "/" + (found.empty() ? part : found);
            return 0;
        }
        if (found.empty()) return 3;
        dir += "/" + found;
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 3;
        start = sep + 1;
    }
}

int Dos::FreeHandle() const {
    for (int i = 5; i < kHandles; ++i)
        if (fds_[i] < 0) return i;
    return -1;
}

uint16_t Dos::Open(const std::string& name, uint8_t mode, uint16_t& handle) {
    m_.Sync();
    if ((mode & 3) > 2) return 12;
    std::string path;
    bool inData = false;
    if (uint16_t err = Resolve(name, path, true, &inData)) return err;
    const int slot = FreeHandle();
    if (slot < 0) return 4;
    // A file of the data directory opens for reading whatever the mode
    // asks; a write to it is refused then.
    const int flags = inData || (mode & 3) == 0 ? O_RDONLY : (mode & 3) == 1 ? O_WRONLY : O_RDWR;
    const int fd = OpenFile(path, flags, !inData && (mode & 3) != 0);
    if (fd < 0) return static_cast<uint16_t>(-fd);
    fds_[slot] = fd;
    readOnly_[slot] = inData;
    handle = static_cast<uint16_t>(slot);
    return 0;
}

uint16_t Dos::Create(const std::string& name, uint16_t& handle) {
    m_.Sync();
    std::string path;
    if (uint16_t err = Resolve(name, path, false)) return err;
    const int slot = FreeHandle();
    if (slot < 0) return 4;
    // A game directory that could not be made takes no file, as a
    // write-protected disk.
    if (!GameDirectoryExists()) return 5;
    // Emptied only once it is known to be a writable file.
    const int fd = OpenFile(path, O_RDWR | O_CREAT, true);
    if (fd < 0) return static_cast<uint16_t>(-fd);
    if (::ftruncate(fd, 0) != 0) {
        const uint16_t error = ErrnoToDos(errno);
        ::close(fd);
        return error;
    }
    fds_[slot] = fd;
    readOnly_[slot] = false;
    handle = static_cast<uint16_t>(slot);
    return 0;
}

uint16_t Dos::CreateUnique(std::string& path, uint16_t& handle) {
    m_.Sync();
    const int slot = FreeHandle();
    if (slot < 0) return 4;
    if (!GameDirectoryExists()) return 5;
    // A name that is taken is passed over.  O_EXCL never opens what is
    // already there and never follows a link of that name.  The file is
    // temporary until the program renames or deletes it.
    for (int attempt = 0; attempt < 64; ++attempt) {
        char name[9];
        UniqueName(name);
        std::string hostPath;
        if (uint16_t err = Resolve(path + name, hostPath, false)) return err;
        const SignalsHeld held;
        const int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return ErrnoToDos(errno);
        }
        uniques_.push_back({hostPath, KeepTemporary(hostPath)});
        fds_[slot] = fd;
        readOnly_[slot] = false;
        handle = static_cast<uint16_t>(slot);
        path += name;
        return 0;
    }
    return 5;
}

static bool ValidHandle(const int* fds, uint16_t h) { return h < Dos::kHandles && fds[h] >= 0; }

uint16_t Dos::Seek(uint16_t handle, int32_t offset, uint8_t from, uint32_t& position) {
    m_.Sync();
    if (!ValidHandle(fds_, handle)) return 6;
    if (from > 2) return 1;
    const int whence = from == 0 ? SEEK_SET : from == 1 ? SEEK_CUR : SEEK_END;
    const off_t r = ::lseek(fds_[handle], offset, whence);
    if (r < 0) return 25;  // seek error
    position = static_cast<uint32_t>(r);
    return 0;
}

uint16_t Dos::Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    m_.Sync();
    done = 0;
    if (!ValidHandle(fds_, handle)) return 6;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const ssize_t r = ::read(fds_[handle], p + done, count - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return ErrnoToDos(errno);
        }
        if (r == 0) break;
        done = static_cast<uint16_t>(done + r);
    }
    return 0;
}

uint16_t Dos::Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
    m_.Sync();
    done = 0;
    if (!ValidHandle(fds_, handle)) return 6;
    if (readOnly_[handle]) return 5;
    if (count == 0) {
        // DOS truncates the file at the current position on a write of 0 bytes.
        const off_t pos = ::lseek(fds_[handle], 0, SEEK_CUR);
        if (pos < 0 || ::ftruncate(fds_[handle], pos) != 0) return ErrnoToDos(errno);
        return 0;
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        const ssize_t r = ::write(fds_[handle], p + done, count - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (IsFull(errno)) break;
            return ErrnoToDos(errno);
        }
        done = static_cast<uint16_t>(done + r);
    }
    return 0;
}

uint16_t Dos::Close(uint16_t handle) {
    m_.Sync();
    if (!ValidHandle(fds_, handle)) return 6;
    const int r = ::close(fds_[handle]);
    fds_[handle] = -1;
    return r == 0 ? 0 : ErrnoToDos(errno);
}

uint16_t Dos::Commit(uint16_t handle) {
    m_.Sync();
    if (!ValidHandle(fds_, handle)) return 6;
    return ::fsync(fds_[handle]) == 0 ? 0 : ErrnoToDos(errno);
}

uint16_t Dos::Delete(const std::string& name) {
    m_.Sync();
    std::string path;
    bool inData = false;
    if (uint16_t err = Resolve(name, path, true, &inData)) return err;
    if (inData) return 5;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return ErrnoToDos(errno);
    if (!IsFile(st) || IsReadOnly(st)) return 5;
    const SignalsHeld held;
    if (::unlink(path.c_str()) != 0) return ErrnoToDos(errno);
    Settled(path);
    return 0;
}

uint16_t Dos::Rename(const std::string& from, const std::string& to) {
    m_.Sync();
    std::string src, dst;
    bool inData = false;
    if (uint16_t err = Resolve(from, src, true, &inData)) return err;
    if (inData) return 5;
    if (uint16_t err = Resolve(to, dst, false)) return err;
    // Renaming onto an existing file replaces it in one step (DOS itself
    // would refuse), so a file can be replaced without a moment in which
    // neither the old nor the new one exists.  A read-only target is kept,
    // and so is one that is not a file.
    struct stat st {
    }, source{};
    if (::stat(src.c_str(), &source) != 0) return ErrnoToDos(errno);
    if (!IsFile(source)) return 5;
    if (dst != src && ::lstat(dst.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link (a table shared by several directories): the file it leads
        // to takes the new contents, and the link stays a link.
        return ReplaceThroughLink(src, dst);
    }
    if (::stat(dst.c_str(), &st) == 0 && dst != src && (!IsFile(st) || IsReadOnly(st))) return 5;
    const SignalsHeld held;
    if (::rename(src.c_str(), dst.c_str()) != 0) return ErrnoToDos(errno);
    Settled(src);
    return 0;
}

uint16_t Dos::ReplaceThroughLink(const std::string& src, const std::string& link) {
    const std::string target = Followed(link);
    if (target.empty()) return 5;  // a loop of links
    struct stat st {
    }, source{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return ErrnoToDos(errno);
    if (exists && (!IsFile(st) || IsReadOnly(st))) return 5;
    if (::stat(src.c_str(), &source) == 0 && exists && source.st_dev == st.st_dev && source.st_ino == st.st_ino)
        return 0;  // the link leads to the file itself
    std::string bytes;
    if (!ReadWhole(src, bytes)) return ErrnoToDos(errno);

    // A file of its own beside the target, which then takes the target's
    // place in one step, as the program's own save does.  It keeps the
    // target's permissions and, where it may, its group, so that a table
    // shared by several players stays theirs.
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    int fd = -1, slot = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        char name[9];
        UniqueName(name);
        temporary = dir + name;
        const SignalsHeld held;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) slot = KeepTemporary(temporary);
        else if (errno != EEXIST) break;
    }
    if (fd >= 0) {
        if (exists) {
            if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
                // Not a member of that group: the file stays in the player's.
            }
            ::fchmod(fd, st.st_mode & 0777);
        }
        bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
        int e = errno;
        if (::close(fd) != 0 && ok) {
            ok = false;
            e = errno;
        }
        {
            const SignalsHeld held;
            if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
                ok = false;
                e = errno;
            }
            if (!ok) ::unlink(temporary.c_str());
            ForgetTemporary(slot);
        }
        if (!ok && !(exists && Refused(e))) return ErrnoToDos(e);
        if (ok) return DropSource(src);
    } else if (!exists || !Refused(errno)) {
        return ErrnoToDos(errno);
    }

    // The target's directory takes no new file, or refuses the rename (a
    // directory with the sticky bit and another player's table): the
    // target is rewritten in place, as the program rewrites its own table
    // where its directory takes no new file.
    fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return ErrnoToDos(errno);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !IsFile(opened)) {
        ::close(fd);
        return 5;
    }
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
              ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) return ErrnoToDos(e);
    return DropSource(src);
}

uint16_t Dos::DropSource(const std::string& src) {
    // The table is kept whatever the unlink answers.
    const SignalsHeld held;
    ::unlink(src.c_str());
    Settled(src);
    return 0;
}

int Dos::OpenFiles() const {
    return static_cast<int>(std::count_if(std::begin(fds_) + 5, std::end(fds_), [](int fd) { return fd >= 0; }));
}

// ---- memory blocks --------------------------------------------------------------------

uint16_t Dos::Allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    m_.Sync();
    // Blocks are handed out one after the other above the program image.
    uint16_t top = kFirstFreeSegment;
    for (const Block& b : blocks_) top = std::max<uint16_t>(top, static_cast<uint16_t>(b.segment + b.paragraphs));
    const uint16_t avail = static_cast<uint16_t>(kMemoryTop - top);
    if (paragraphs > avail) {
        largest = avail;
        return 8;
    }
    segment = top;
    blocks_.push_back({top, paragraphs});
    largest = avail;
    return 0;
}

uint16_t Dos::Free(uint16_t segment) {
    m_.Sync();
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.segment == segment; });
    if (it == blocks_.end()) return 9;
    blocks_.erase(it);
    return 0;
}

// ---- program segment prefix -------------------------------------------------------------

void Dos::SetCommandTail(std::string_view tail) {
    if (tail.size() > 127) tail = tail.substr(0, 127);
    uint8_t* psp = m_.Memory(kPspSegment, 0);
    psp[0] = 0xCD;  // INT 20h, as every PSP begins
    psp[1] = 0x20;
    psp[0x80] = static_cast<uint8_t>(tail.size());
    std::memcpy(psp + 0x81, tail.data(), tail.size());
    psp[0x81 + tail.size()] = 0x0D;
}

std::string Dos::CommandTail() const {
    const uint8_t* psp = m_.Memory(kPspSegment, 0);
    const uint8_t n = std::min<uint8_t>(psp[0x80], 127);
    return std::string(reinterpret_cast<const char*>(psp + 0x81), n);
}

}  // namespace machine
