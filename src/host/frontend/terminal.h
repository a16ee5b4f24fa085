// SPDX-License-Identifier: MIT
// The parts of the terminal front end: the keys a terminal sends, the picture
// as 160 x 100 pixels, and its drawing with upper half blocks, two pixels a
// cell, or in smaller terminals with sextants, six pixels a cell.  The window front end reads the terminal's keys too
// while no window is open (the help pages wait for a key in text mode).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <termios.h>

#include "host/frontend/frontend.h"
#include "host/frontend/term_keys.h"
#include "host/frontend/terminal.h"
#include "host/run/input.h"
#include "host/run/options.h"
#include "machine/machine.h"

namespace host::term {

constexpr int kPixelsX = 160;
constexpr int kPixelsY = 100;
constexpr int kCellsX = kPixelsX;
constexpr int kCellsY = kPixelsY / 2;

// The picture as the program draws it: 0xRRGGBB, row by row.
using Pixels = std::array<uint32_t, kPixelsX * kPixelsY>;

// Samples a rendered picture of any size at the centre of each half cell of
// its 80 text columns and 100 rows: the 160 x 100 pixels the program drew.
void SamplePicture(const machine::Picture& picture, Pixels& out);

enum class Colours { True, Palette256 };
// 24-bit colour where COLORTERM says so ("truecolor", "24bit"), else the
// 256-colour palette.
Colours ColoursFor(const char* colorterm);
// The colour of the 256-colour palette's cube and grey ramp (16 to 255)
// nearest to an RGB colour; the 16 system colours are left out because every
// terminal has its own idea of them.
uint8_t Nearest256(uint32_t rgb);

// What the terminal shows of the picture, so that a frame redraws only the
// cells that changed.
struct Screen {
    int cols = 0, rows = 0;  // the terminal's size, set before each Draw
    Colours colours = Colours::True;
    // Half blocks (1 x 2 pixels a cell, the whole picture in 160 x 50 cells),
    // sextants (2 x 3 pixels a cell, the whole picture in 80 x 34), or Auto:
    // half blocks where the whole picture fits so, else sextants.
    TerminalCells cells = TerminalCells::Half;
    // A line below the picture that names the size showing it whole, when
    // the terminal is smaller.
    bool hint = false;
    // ASCII characters instead of blocks, with a line saying so
    // (host/frontend/term_fallback.h).
    bool ascii = false;
    // Laid out for this size: the picture's cells and where they are.
    int layoutCols = -1, layoutRows = -1;
    TerminalCells shape = TerminalCells::Half;  // Half or Sextant
    int width = 0, height = 0, left = 0, top = 0;
    int hintRow = -1;             // -1: no hint
    std::vector<uint64_t> shown;  // colours and glyph per cell; empty: unknown
    // The pixel each cell's columns and rows of pixels show (-1: none, black).
    std::vector<int> column, row;
};

// Appends what brings the terminal from what it shows to `pixels`: cursor
// moves, colours and glyphs for the changed cells only.  After a change of
// size the screen is cleared and everything is drawn, fitted (sampled down,
// keeping the proportions) when the terminal is smaller than the cells'
// whole picture, and centred.  A sextant cell takes the two of its colours
// that keep its edges best.
void Draw(Screen& screen, const Pixels& pixels, std::string& out);
// Forgets what the terminal shows: the next Draw draws every cell.
void Invalidate(Screen& screen);

// The escape sequences of the front end.
inline constexpr std::string_view kEnterPicture = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
inline constexpr std::string_view kLeavePicture = "\x1b[0m\x1b[?25h\x1b[?1049l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kLeaveAlternate = "\x1b[?1049l";

// Keys from a terminal, decoded by KeyBytes (host/term_keys.h): arrows,
// ESC on its own, Enter, letters, digits, F1 to F10, Ctrl-C as the
// character 3.  Every key becomes an input event with its script name.
class KeyDecoder {
public:
    // Reads the terminal on `fd`, puts it into raw mode (Ctrl-C is a key
    // then) and gives the modes back at Stop or on any way out.  Nullptr
    // when `fd` is no terminal of this process's foreground.
    static std::unique_ptr<KeyDecoder> ForTerminal(int fd);
    // Reads `fd` as ForTerminal does, leaving its modes alone.
    static std::unique_ptr<KeyDecoder> ForReading(int fd);
    // Decodes the bytes given to Push.  Every terminal's keys are decoded
    // alike: `term` is not needed to tell them.
    static std::unique_ptr<KeyDecoder> ForBytes(const char* term = nullptr);
    ~KeyDecoder();
    KeyDecoder(const KeyDecoder&) = delete;
    KeyDecoder& operator=(const KeyDecoder&) = delete;

    void Push(std::string_view bytes);
    // Reads what the terminal has sent, without waiting, and appends every
    // complete key.  A lone ESC is complete once the wait for the rest of a
    // sequence (kSequenceWaitNs since its last byte) has passed, or at once
    // with `force`.
    void Take(std::vector<InputEvent>& out, bool force = false);
    // The volume keys pressed since the last call: steps up, less steps down.
    // They are the host's and never reach the program.
    int TakeVolumeSteps() { return std::exchange(volumeSteps_, 0); }
    // Whether a key bound to the pause was pressed since the last call.
    bool TakePause() { return std::exchange(pause_, false); }
    // The player's bindings: a key bound gives its action instead of itself.
    void Bind(const Bindings& bindings) { bindings_ = bindings; }
    // Waits until the terminal has input or the monotonic clock reads
    // `deadlineNs`, whichever is first.
    void Wait(uint64_t deadlineNs);
    // For waiting on the terminal together with other input: the file to
    // watch (-1: none), and the deadline shortened to when a partial key
    // counts as complete.
    int WaitFd() const { return active_ && fd_ >= 0 && !closed_ ? fd_ : -1; }
    uint64_t WakeBy(uint64_t deadlineNs) const {
        return escDeadline_ != 0 && escDeadline_ < deadlineNs ? escDeadline_ : deadlineNs;
    }
    // The caller's wait saw input on WaitFd(): the next Take reads it.
    void InputWaiting() { inputWaiting_ = true; }
    // Gives the terminal its modes back.  Safe to call more than once.
    void Stop();

    // How long ESC waits for the rest of a sequence before it is a key.
    static constexpr uint64_t kSequenceWaitNs = 50000000;

private:
    KeyDecoder() = default;
    // Reads what the terminal has sent (once: it said it has some).
    void Read();
    void Feed(std::string_view bytes);
    KeyBytes bytes_;
    std::vector<DecodedKey> keys_;  // decoded, not yet taken
    bool active_ = true;
    bool fed_ = false;  // bytes came since the last Take
    int fd_ = -1;
    bool modes_ = false;  // the terminal's modes are to be given back
    termios saved_{};
    bool closed_ = false;
    uint64_t escDeadline_ = 0;  // when a partial key counts as complete
    // The terminal is asked for input at most every millisecond, and at
    // once after a wait that saw some: a wait watches it in between.
    uint64_t lastRead_ = 0;
    bool inputWaiting_ = true;
    int volumeSteps_ = 0;
    bool pause_ = false;
    Bindings bindings_;
};

// The terminal as the front end uses it.
struct TerminalIo {
    std::function<void(std::string_view)> write;
    // For a terminal that may not take what is written at once: whether it
    // has taken everything written so far, sending on what waits without
    // waiting.  While it has not, the picture is not drawn (a frame is
    // dropped, never waited for).  Null: everything is always taken.
    std::function<bool()> taken;
    // At Shutdown, after the last write: waits a bounded time for the
    // terminal to take what waits, and drops the rest.  May be null.
    std::function<void()> finish;
    std::function<std::pair<int, int>()> size;  // columns, rows
    Colours colours = Colours::True;
    std::unique_ptr<KeyDecoder> keys;  // may be null: no keys
    TerminalCells cells = TerminalCells::Auto;
    // Restore the terminal on fatal signals and at exit, not only at Shutdown.
    bool guard = false;
    // Take standard output, where the program's console output goes, until
    // Shutdown: console text then never lands on the picture's screen (it
    // would be lost with it).  Text written while the picture is shown waits
    // and follows when the picture is left; text written once the program
    // has left its picture mode leaves the picture at once.  It reaches the
    // terminal through `write`.
    bool console = false;
    // A picture of ASCII characters (a locale without UTF-8).
    bool ascii = false;
    // Ask a smaller terminal to grow to the whole picture at the start,
    // and to its own size again at Shutdown.
    bool growTerminal = false;
};

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(TerminalIo io, machine::Machine& m);

}  // namespace host::term

namespace host {

// The terminal front end; nullptr when standard output is not a terminal.
std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(const Options& options, machine::Machine& m);

}  // namespace host
