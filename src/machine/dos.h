// SPDX-License-Identifier: MIT
// The DOS services of the virtual PC: console, files in the game
// directory, memory blocks, the command tail and termination.
//
// The DOS current directory may be two layers: the game directory, where
// every file is written, over a read-only data directory.  A name is looked
// for in the game directory first, then in the data directory; a file of
// the data directory is read in place, never copied, and a write to it is
// refused as to a read-only file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"

namespace machine {

class Machine;

class Dos {
public:
    explicit Dos(Machine& m);
    ~Dos();

    // ---- console
    void WriteChar(uint8_t ch);  // 02h
    bool InputStatus();          // 0Bh
    uint8_t ReadChar();          // 07h: waits, no Ctrl-C test
    // The Ctrl-C test of functions 02h and 0Bh: true when Ctrl-Break was
    // pressed or a Ctrl-C waits at the head of the keyboard buffer (taken).
    bool BreakPending();

    // ---- files
    // The game directory (the host's current one unless set) and the data
    // directory under it (none when empty).
    void SetDirectories(std::string game, std::string data);
    static constexpr int kHandles = 20;  // handles 0 to 4 are the standard devices
    uint16_t Open(const std::string& name, uint8_t mode, uint16_t& handle);
    uint16_t Create(const std::string& name, uint16_t& handle);
    // 5Ah: creates a new file of a name of its own in the directory `path`
    // (empty, or ending in a backslash) and appends that name to `path`.
    uint16_t CreateUnique(std::string& path, uint16_t& handle);
    uint16_t Seek(uint16_t handle, int32_t offset, uint8_t from, uint32_t& position);
    uint16_t Read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
    uint16_t Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
    uint16_t Close(uint16_t handle);
    uint16_t Commit(uint16_t handle);
    uint16_t Delete(const std::string& name);
    // Renaming onto a name that is a symbolic link replaces the file the
    // link leads to, and the link stays.
    uint16_t Rename(const std::string& from, const std::string& to);
    int OpenFiles() const;

    // Removes the files that exist only while a save is under way: those
    // that CreateUnique made and that were neither renamed nor deleted yet,
    // and the one Rename makes beside the file a link leads to.  Safe to
    // call from a signal handler (the host calls it when a signal ends the
    // process); a machine that ends removes its own.
    static void DropTemporaryFiles();

    // ---- memory blocks (paragraphs of conventional memory)
    uint16_t Allocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
    uint16_t Free(uint16_t segment);
    static constexpr uint16_t kPspSegment = 0x0800;
    static constexpr uint16_t kFirstFreeSegment = 0x1F90;  // after the program image
    static constexpr uint16_t kMemoryTop = 0xA000;         // 640 KiB

    // ---- program segment prefix
    void SetCommandTail(std::string_view tail);  // cut to 127 characters
    std::string CommandTail() const;

private:
    // Resolves a DOS name against the directory `root`, matching each part
    // without regard to case.  Answers 0 and the host path, or an error.
    static uint16_t ResolveIn(const std::string& root, const std::string& name, std::string& path, bool mustExist);
    // A name in the game directory; with `mustExist`, an existing file is
    // looked for in the data directory too (`inData` then tells).
    uint16_t Resolve(const std::string& name, std::string& path, bool mustExist, bool* inData = nullptr) const;
    // Whether files can be made in the game directory.
    bool GameDirectoryExists() const;
    // The lowest free handle above the standard devices, or -1.
    int FreeHandle() const;
    // Rename onto `link`, a symbolic link: the file it leads to is replaced.
    uint16_t ReplaceThroughLink(const std::string& src, const std::string& link);
    // The end of a rename through a link: the renamed file goes.
    uint16_t DropSource(const std::string& src);
    // The file that CreateUnique made at `path` is no longer temporary.
    void Settled(const std::string& path);

    Machine& m_;
    int fds_[kHandles];
    bool readOnly_[kHandles] = {};  // a file of the data directory
    std::string game_ = ".";
    std::string data_;
    int pendingScan_ = -1;
    struct Block {
        uint16_t segment, paragraphs;
    };
    std::vector<Block> blocks_;
    struct Unique {
        std::string path;  // the host path CreateUnique made
        int slot;          // its entry in the list of temporary files
    };
    std::vector<Unique> uniques_;
};

// The program polls these between its steps: they are inline.
inline bool Dos::BreakPending() {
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

inline bool Dos::InputStatus() {
    m_.Sync();
    return pendingScan_ >= 0 || !m_.keyboard().Empty();
}

}  // namespace machine
