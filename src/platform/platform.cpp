// SPDX-License-Identifier: MIT
// The run-time library of the program on the virtual PC.
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "machine/dos.h"
#include "machine/machine.h"
#include "platform/runtime.h"

namespace platform {

namespace {

bool g_terminating = false;

// Every entry into this layer goes through here.  When the host has asked
// the program to stop and it has not ended a second later, wherever it
// waits (a key read, a loop on the clock or on a port, a file), it is
// stopped here as Ctrl-Break stops it.
machine::Machine& M() {
    machine::Machine& m = machine::Machine::Current();
    if (m.QuitForced() && !g_terminating) Halt(255);
    return m;
}

// ---- the heap: first fit over a free list kept in address order, in units
// of 8 bytes as the run-time hands them out.
constexpr uint16_t kGrain = 8;
alignas(16) uint8_t g_heap[kHeapBytes];
struct FreePiece {
    uint16_t offset, size;
};
constexpr int kMaxPieces = kHeapBytes / kGrain / 2 + 1;
FreePiece g_free[kMaxPieces];
int g_freeCount = 0;

// What a request of `size` bytes takes from the heap: whole grains, at
// least one. Reckoned in 32 bits, so that no 16-bit size wraps to nothing.
uint32_t Taken(uint16_t size) {
    return std::max<uint32_t>((static_cast<uint32_t>(size) + kGrain - 1) / kGrain * kGrain, kGrain);
}

// The program's stack in use: the far call of its main routine and the
// frames open.
constexpr uint16_t kReturnAddressBytes = 4;
uint32_t g_stackUsed = 0;

void WriteRaw(std::string_view s) {
    for (char c : s) M().dos().WriteChar(static_cast<uint8_t>(c));
}

}  // namespace

ExitProcedure ExitProc = nullptr;
uint8_t ExitCode = 0;

// ---- ports and interrupts -----------------------------------------------------------
uint8_t In8(uint16_t port) { return M().In(port); }
uint8_t In8Repeat(uint16_t port, uint16_t count) {
    uint8_t value = 0xFF;
    while (count > 0) {
        machine::Machine& m = M();
        if (const uint32_t held = m.ReadHeld(port, count)) {
            value = m.HeldValue();
            count = static_cast<uint16_t>(count - held);
        } else {
            value = m.In(port);
            --count;
        }
    }
    return value;
}
void Out8(uint16_t port, uint8_t value) { M().Out(port, value); }
void Out16(uint16_t port, uint16_t value) { M().OutWord(port, value); }
void Interrupt(uint8_t vector, Registers& regs) { M().Interrupt(vector, regs); }

// ---- memory ---------------------------------------------------------------------------
uint8_t PeekByte(uint16_t segment, uint16_t offset) { return *M().Memory(segment, offset); }
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) { *M().Memory(segment, offset) = value; }
uint8_t* MemoryAt(uint16_t segment, uint16_t offset) { return M().Memory(segment, offset); }
uint8_t* TextPage() { return M().Memory(0xB800, 0); }

// ---- DOS --------------------------------------------------------------------------------
void DosWriteChar(uint8_t ch) {
    if (!g_terminating && M().dos().BreakPending()) Halt(255);
    M().dos().WriteChar(ch);
}

bool DosInputStatus() {
    if (!g_terminating && M().dos().BreakPending()) Halt(255);
    return M().dos().InputStatus();
}

uint8_t DosReadChar() {
    const uint8_t ch = M().dos().ReadChar();
    M();  // a read that a forced stop ended does not return
    return ch;
}

Handler DosGetVector(uint8_t vector) {
    M().Sync();
    return M().Vector(vector);
}

void DosSetVector(uint8_t vector, Handler handler) {
    M().Sync();
    M().SetVector(vector, handler);
}

void CallHandler(Handler handler) { handler(); }

uint16_t DosAllocate(uint16_t paragraphs, uint16_t& segment, uint16_t& largest) {
    return M().dos().Allocate(paragraphs, segment, largest);
}
uint16_t DosFree(uint16_t segment) { return M().dos().Free(segment); }

uint16_t DosOpen(const Text& name, DosOpenMode mode, uint16_t& handle) {
    return M().dos().Open(std::string(name.view()), mode, handle);
}
uint16_t DosCreate(const Text& name, uint16_t& handle) { return M().dos().Create(std::string(name.view()), handle); }
uint16_t DosCreateUnique(Text& path, uint16_t& handle) {
    std::string full(path.view());
    const uint16_t error = M().dos().CreateUnique(full, handle);
    if (error == kDosOk) path = Text(std::string_view(full));
    return error;
}
uint16_t DosSeek(uint16_t handle, int32_t offset, DosSeekFrom from, uint32_t& position) {
    return M().dos().Seek(handle, offset, from, position);
}
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    return M().dos().Read(handle, buffer, count, done);
}
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
    return M().dos().Write(handle, buffer, count, done);
}
uint16_t DosClose(uint16_t handle) { return M().dos().Close(handle); }
uint16_t DosDelete(const Text& name) { return M().dos().Delete(std::string(name.view())); }
uint16_t DosRename(const Text& from, const Text& to) {
    return M().dos().Rename(std::string(from.view()), std::string(to.view()));
}
uint16_t DosCommit(uint16_t handle) { return M().dos().Commit(handle); }

Text DosCommandTail() { return Text(M().dos().CommandTail()); }

void DosTerminate(uint8_t code) {
    M().Sync();
    throw machine::ProgramExit{code};
}

// ---- exit chain ----------------------------------------------------------------------------

namespace {
void RunExitChain() {
    g_terminating = true;
    while (ExitProc != nullptr) {
        ExitProcedure p = ExitProc;
        ExitProc = nullptr;
        p();
    }
}
}  // namespace

void Halt(uint8_t code) {
    ExitCode = code;
    RunExitChain();
    DosTerminate(code);
}

void RunError(uint8_t code, const Text& place) {
    ExitCode = code;
    RunExitChain();
    std::string msg = "Runtime error ";
    msg += static_cast<char>('0' + code / 100);
    msg += static_cast<char>('0' + code / 10 % 10);
    msg += static_cast<char>('0' + code % 10);
    msg += " at ";
    msg += place.view();
    msg += ".\r\n";
    WriteRaw(msg);
    DosTerminate(code);
}

// ---- heap -------------------------------------------------------------------------------------

void* GetMem(uint16_t size) {
    const uint32_t need = Taken(size);
    for (int i = 0; i < g_freeCount; ++i) {
        FreePiece& p = g_free[i];
        if (p.size < need) continue;
        void* block = g_heap + p.offset;
        p.offset = static_cast<uint16_t>(p.offset + need);
        p.size = static_cast<uint16_t>(p.size - need);
        if (p.size == 0) {
            std::memmove(&g_free[i], &g_free[i + 1], sizeof(FreePiece) * static_cast<size_t>(g_freeCount - i - 1));
            --g_freeCount;
        }
        std::memset(block, 0, need);
        return block;
    }
    RunError(203, "GetMem (heap overflow)");
}

void FreeMem(void* block, uint16_t size) {
    if (block == nullptr) return;
    // A block that was handed out is never larger than the heap.
    const auto need = static_cast<uint16_t>(Taken(size));
    const auto offset = static_cast<uint16_t>(static_cast<uint8_t*>(block) - g_heap);
    int i = 0;
    while (i < g_freeCount && g_free[i].offset < offset) ++i;
    std::memmove(&g_free[i + 1], &g_free[i], sizeof(FreePiece) * static_cast<size_t>(g_freeCount - i));
    g_free[i] = {offset, need};
    ++g_freeCount;
    // Merge with the following and the preceding piece.
    if (i + 1 < g_freeCount && g_free[i].offset + g_free[i].size == g_free[i + 1].offset) {
        g_free[i].size = static_cast<uint16_t>(g_free[i].size + g_free[i + 1].size);
        std::memmove(&g_free[i + 1], &g_free[i + 2], sizeof(FreePiece) * static_cast<size_t>(g_freeCount - i - 2));
        --g_freeCount;
    }
    if (i > 0 && g_free[i - 1].offset + g_free[i - 1].size == g_free[i].offset) {
        g_free[i - 1].size = static_cast<uint16_t>(g_free[i - 1].size + g_free[i].size);
        std::memmove(&g_free[i], &g_free[i + 1], sizeof(FreePiece) * static_cast<size_t>(g_freeCount - i - 1));
        --g_freeCount;
    }
}

uint32_t MemAvail() {
    uint32_t total = 0;
    for (int i = 0; i < g_freeCount; ++i) total += g_free[i].size;
    return total;
}

uint32_t MaxAvail() {
    uint32_t best = 0;
    for (int i = 0; i < g_freeCount; ++i) best = std::max<uint32_t>(best, g_free[i].size);
    return best;
}

// ---- stack ----------------------------------------------------------------------------------------

uint16_t StackFree() {
    const uint32_t used = g_stackUsed + kReturnAddressBytes;
    return used >= kStackBytes ? 0 : static_cast<uint16_t>(kStackBytes - used);
}

StackFrame::StackFrame(uint16_t bytes) : bytes_(bytes) { g_stackUsed += bytes; }
StackFrame::~StackFrame() { g_stackUsed -= bytes_; }

// ---- waiting ---------------------------------------------------------------------------------------

void Idle() { IdleFor(1); }

void IdleFor(int16_t interrupts) {
    M().IdleFor(static_cast<uint16_t>(std::clamp<int16_t>(interrupts, 1, 4)));
    M();  // the forced stop, when it fell due in this wait
}

// ---- start of the program ------------------------------------------------------------------------

void ResetRuntime() {
    ExitProc = nullptr;
    ExitCode = 0;
    g_terminating = false;
    g_freeCount = 1;
    g_free[0] = {0, kHeapBytes};
}

void Run(void (*main)()) {
    g_stackUsed = kReturnAddressBytes;
    ResetRuntime();
    main();
    Halt(0);
}

}  // namespace platform
