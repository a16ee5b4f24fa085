// SPDX-License-Identifier: MIT
#include "machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace

Dos::Dos(Machine& m) : m_(m) {
    std::fill(std::begin(fds_), std::end(fds_), -1);
    SetCommandTail("");
}

Dos::~Dos() {
    for (int& fd : fds_)
        if (fd >= 0) ::close(fd);
}

// ---- console --------------------------------------------------------------------

bool Dos::BreakPending() {
    Keyboard& kb = m_.keyboard();
    if (kb.TakeBreak()) {
        if (!kb.Empty() && kb.Peek().scan == 0 && kb.Peek().ch == 0) kb.Pop();
        return true;
    }
    if (!kb.Empty() && kb.Peek().ch == 0x03) {
        kb.Pop();
        return true;
    }
    return false;
}

void Dos::WriteChar(uint8_t ch) {
    m_.Sync();
    m_.host().ConsoleByte(ch);
}

bool Dos::InputStatus() {
    m_.Sync();
    return pendingScan_ >= 0 || !m_.keyboard().Empty();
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
    // Eight hexadecimal digits that differ from run to run and from process
    // to process; a name that is taken is passed over.  O_EXCL never opens
    // what is already there and never follows a link of that name.
    static uint64_t state = 0;
    if (state == 0) state = MonotonicNow() ^ (static_cast<uint64_t>(::getpid()) << 32);
    for (int attempt = 0; attempt < 64; ++attempt) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        char name[9];
        std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(z));
        std::string hostPath;
        if (uint16_t err = Resolve(path + name, hostPath, false)) return err;
        const int fd = ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return ErrnoToDos(errno);
        }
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
    return ::unlink(path.c_str()) == 0 ? 0 : ErrnoToDos(errno);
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
    struct stat st {};
    if (::stat(src.c_str(), &st) != 0) return ErrnoToDos(errno);
    if (!IsFile(st)) return 5;
    if (::stat(dst.c_str(), &st) == 0 && dst != src && (!IsFile(st) || IsReadOnly(st))) return 5;
    return ::rename(src.c_str(), dst.c_str()) == 0 ? 0 : ErrnoToDos(errno);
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
