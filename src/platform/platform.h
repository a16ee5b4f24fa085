// SPDX-License-Identifier: MIT
// The narrow layer between the program and the machine it runs on: what a
// DOS compiler's run-time library gives a real-mode program.  Port I/O, the
// BIOS interrupt services in register form, the DOS services of interrupt
// 21h as typed calls, machine memory, the exit chain and the program heap.
//
// Every call into this layer is an entry point at which the machine may
// deliver pending timer interrupts (see Idle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/registers.h"
#include "platform/text.h"

namespace platform {

// ---- I/O ports --------------------------------------------------------------
uint8_t In8(uint16_t port);
// Reads `port` `count` times in a row and answers the last value read (0xFF
// for none), as a loop of In8 does, in the same bus time; a device's answer
// that holds (a status port read as a wait) costs one read for the run.
uint8_t In8Repeat(uint16_t port, uint16_t count);
void Out8(uint16_t port, uint8_t value);
void Out16(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1

// ---- BIOS interrupt services in register form ---------------------------------
// Registers (platform/registers.h) carries the values in and out.

// Calls a BIOS service: 0x10 (video), 0x15 (system), 0x1A (time and Tandy
// sound).  Other vectors answer with the registers unchanged.
void Interrupt(uint8_t vector, Registers& regs);

// ---- Machine memory -----------------------------------------------------------
// The whole first megabyte of the machine, addressed as segment:offset.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
uint8_t* MemoryAt(uint16_t segment, uint16_t offset);  // 64 KiB may follow
// The colour text page at B800:0000 (32 KiB).
uint8_t* TextPage();
constexpr uint16_t kTextPageBytes = 0x8000;

// ---- DOS services (interrupt 21h) ----------------------------------------------
// DOS error codes returned by the typed calls.
enum DosError : uint16_t {
    kDosOk = 0,
    kDosFileNotFound = 2,
    kDosPathNotFound = 3,
    kDosTooManyFiles = 4,
    kDosAccessDenied = 5,
    kDosInvalidHandle = 6,
    kDosInsufficientMemory = 8,
    kDosInvalidAccess = 12,
};

// Console: function 02h (character output, tests for Ctrl-C), 0Bh (input
// status, tests for Ctrl-C) and 07h (character input without echo, waits,
// no Ctrl-C test; an extended key gives 0 and then its scan code).
void DosWriteChar(uint8_t ch);
bool DosInputStatus();
uint8_t DosReadChar();

// Interrupt vectors (functions 35h and 25h).  A handler is a plain function
// that the machine calls as an interrupt service.
using Handler = void (*)();
Handler DosGetVector(uint8_t vector);
void DosSetVector(uint8_t vector, Handler handler);
// Calls a handler as an interrupt handler (flags pushed, far call).
void CallHandler(Handler handler);

// Memory allocation (function 48h): asks for `paragraphs`; on failure
// `largest` holds the largest free block in paragraphs.
uint16_t DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest);
uint16_t DosFree(uint16_t segment);

// Files, in the current directory of the process.  Names are DOS names, in
// the program's text type.  Only regular files are files: a directory, FIFO
// or device under a name is refused with access denied (5), and no call
// waits for anything.  A write that finds the disk full ends short without
// an error, as DOS reports it.
enum DosOpenMode : uint8_t { kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2 };
enum DosSeekFrom : uint8_t { kSeekStart = 0, kSeekCurrent = 1, kSeekEnd = 2 };
uint16_t DosOpen(const Text& name, DosOpenMode mode, uint16_t& handle);  // 3Dh
uint16_t DosCreate(const Text& name, uint16_t& handle);                  // 3Ch
// Creates a file that did not exist, of a name DOS makes up, in the
// directory `path` (empty for the current one, else ending in a backslash);
// the name is appended to `path`.
uint16_t DosCreateUnique(Text& path, uint16_t& handle);                                   // 5Ah
uint16_t DosSeek(uint16_t handle, int32_t offset, DosSeekFrom from, uint32_t& position);  // 42h
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);          // 3Fh
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);   // 40h
uint16_t DosClose(uint16_t handle);                                                       // 3Eh
uint16_t DosDelete(const Text& name);                                                     // 41h
uint16_t DosRename(const Text& from, const Text& to);                                     // 56h
// Forces the file's data to the medium (function 68h, commit file).
uint16_t DosCommit(uint16_t handle);

// The command tail of the program segment prefix (at most 127 characters).
Text DosCommandTail();

// Program termination (function 4Ch).  Does not return.
[[noreturn]] void DosTerminate(uint8_t code);

// ---- The run-time's exit chain ---------------------------------------------------
using ExitProcedure = void (*)();
// The head of the exit chain.  A unit that needs clean-up keeps the old head,
// installs its own procedure, and its procedure puts the kept one back.
extern ExitProcedure ExitProc;
// The exit code of the ending program (readable by exit procedures).
extern uint8_t ExitCode;

// Ends the program: runs the exit chain (each procedure once, the head first,
// until the chain is empty), then terminates with the code.
[[noreturn]] void Halt(uint8_t code);
// The fatal stop: runs the exit chain, then writes
// "Runtime error NNN at PLACE." CR LF and terminates with the code.
[[noreturn]] void RunError(uint8_t code, const Text& place);

// ---- The program heap --------------------------------------------------------
// A fixed arena of 27,648 bytes.  Every dynamic object of the program lives
// in it.  Running out is run-time error 203.
constexpr uint16_t kHeapBytes = 27648;
void* GetMem(uint16_t size);  // never returns nullptr
void FreeMem(void* block, uint16_t size);
uint32_t MemAvail();  // total free bytes
uint32_t MaxAvail();  // largest free block

// An object of type T takes T::kHeapBytes from the heap: its record's size in
// the program, the same in every build.  (The host's sizeof follows the
// width of its pointers, 8 bytes natively and 4 on the web page, and would
// change what MemAvail reports.)
template <typename T, typename... Args>
T* New(Args&&... args) {
    static_assert(sizeof(T) <= T::kHeapBytes, "the record does not fit its heap size");
    return ::new (GetMem(T::kHeapBytes)) T(static_cast<Args&&>(args)...);
}
template <typename T>
void Dispose(T* object) {
    object->~T();
    FreeMem(object, T::kHeapBytes);
}

// ---- The stack -------------------------------------------------------------------
// The program's stack budget of 3,072 bytes and how much of it is unused
// below the caller's position, its own return address counted as used.
// The host's stack holds the program's frames at the sizes of the host's
// compiler and build (larger in a Debug build, other on the web page), so
// the program's stack position is kept here, the same in every build: the
// call of the main routine and every StackFrame open.
constexpr uint16_t kStackBytes = 3072;
uint16_t StackFree();

// The frame of a routine of the program on its stack, `bytes` long, while
// the object lives.
class StackFrame {
public:
    explicit StackFrame(uint16_t bytes);
    ~StackFrame();
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

private:
    uint16_t bytes_;
};

// ---- Waiting -------------------------------------------------------------------
// The processor's HLT: returns at the next interrupt or input event.
void Idle();
// HLT until `interrupts` timer interrupts (at most 4) have come, or an input
// event: what a loop of Idle calls does for a caller that has nothing to do
// until then.  The real clock sleeps through the whole wait at once; the
// virtual clock returns after one interrupt, exactly as Idle.
void IdleFor(int16_t interrupts);

}  // namespace platform
