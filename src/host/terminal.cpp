// SPDX-License-Identifier: MIT
// The terminal front end: the program's 160 x 100 picture on the terminal's
// alternate screen, two pixels a cell with the upper half block, and keys
// from the terminal.  The picture is shown only while the program's picture
// mode is set; in text mode the console output stays readable on the normal
// screen.
#include "host/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/session.h"

namespace host {

namespace term {

namespace {

// ---- giving the terminal back on every way out ----------------------------------------

// What must be undone when the process ends without Shutdown: a fatal signal
// or exit() from anywhere.  Only async-signal-safe calls are made from here.
struct Guard {
    volatile std::sig_atomic_t picture = 0;  // the alternate screen is shown, the cursor hidden
    volatile std::sig_atomic_t modes = 0;    // `saved` are the terminal's modes to give back
    int fd = -1;
    termios saved{};
    bool installed = false;
};
Guard g_guard;

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[std::size(kFatalSignals)];
// The fatal signals run on a stack of their own, so that a stack overflow
// still restores the terminal.
alignas(16) char g_signalStack[64 * 1024];

// Normal cursor keys and keypad (the terminal driver of libtermkey turns
// their application modes on).
constexpr std::string_view kNormalKeypad = "\x1b[?1l\x1b>";

void WriteAll(int fd, std::string_view s) {
    while (!s.empty()) {
        const ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) > 0) continue;
        }
        if (n <= 0) return;
        s.remove_prefix(static_cast<size_t>(n));
    }
}

void RestoreNow() {
    if (g_guard.picture) {
        g_guard.picture = 0;
        WriteAll(1, kLeavePicture);
    }
    if (g_guard.modes) {
        g_guard.modes = 0;
        ::tcsetattr(g_guard.fd, TCSANOW, &g_guard.saved);
        WriteAll(g_guard.fd, kNormalKeypad);
    }
}

void OnFatalSignal(int sig) {
    const int savedErrno = errno;
    RestoreNow();
    errno = savedErrno;
    // Hand the signal on to whoever had it before (the default: end the
    // process); it is delivered once this handler returns.
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        if (kFatalSignals[i] == sig) ::sigaction(sig, &g_previous[i], nullptr);
    ::raise(sig);
}

void InstallGuard() {
    if (g_guard.installed) return;
    g_guard.installed = true;
    std::atexit(&RestoreNow);
    stack_t ss{};
    ss.ss_sp = g_signalStack;
    ss.ss_size = sizeof g_signalStack;
    ::sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_handler = &OnFatalSignal;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) ::sigaction(kFatalSignals[i], &sa, &g_previous[i]);
}

uint64_t Now() { return machine::MonotonicNow(); }

// ---- drawing ---------------------------------------------------------------------------------

constexpr uint64_t kUnknown = ~0ull;         // a cell whose colours are not known
constexpr uint32_t kNoColour = 0xFFFFFFFFu;  // an SGR colour not known

void AppendNumber(std::string& out, unsigned n) {
    char digits[10];
    int i = 0;
    do {
        digits[i++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (i > 0) out.push_back(digits[--i]);
}

void AppendColour(std::string& out, Colours colours, bool background, uint32_t rgb) {
    out += background ? "48;" : "38;";
    if (colours == Colours::Palette256) {
        out += "5;";
        AppendNumber(out, Nearest256(rgb));
        return;
    }
    out += "2;";
    AppendNumber(out, rgb >> 16 & 0xFF);
    out.push_back(';');
    AppendNumber(out, rgb >> 8 & 0xFF);
    out.push_back(';');
    AppendNumber(out, rgb & 0xFF);
}

// A cell's pixels and the whole picture in cells, by the cells' shape.
struct Shape {
    int across, down;      // pixels a cell
    int wholeW, wholeH;    // cells of the whole picture
};
constexpr Shape kHalf{1, 2, kPixelsX, kPixelsY / 2};
constexpr Shape kSextant{2, 3, kPixelsX / 2, (kPixelsY + 2) / 3};
const Shape& ShapeOf(TerminalCells c) { return c == TerminalCells::Sextant ? kSextant : kHalf; }

// The pixel that the i-th of n rows (or columns) of a picture of `size`
// shows: every one in turn when the whole picture is shown (the rows past
// its end are black), else the nearest to the centre of each.
int Sample(int i, int n, int size, bool whole) {
    if (whole) return i < size ? i : -1;
    return (2 * i + 1) * size / (2 * n);
}

void Layout(Screen& s) {
    s.layoutCols = s.cols;
    s.layoutRows = s.rows;
    const int cols = std::max(s.cols, 0), rows = std::max(s.rows, 0);
    s.shape = s.cells != TerminalCells::Auto ? s.cells
              : cols >= kHalf.wholeW && rows >= kHalf.wholeH ? TerminalCells::Half
                                                             : TerminalCells::Sextant;
    const Shape& shape = ShapeOf(s.shape);
    const bool whole = cols >= shape.wholeW && rows >= shape.wholeH;
    s.hintRow = !whole && s.hint && rows >= 2 ? rows - 1 : -1;
    const int room = s.hintRow >= 0 ? rows - 1 : rows;
    const int w = std::min({shape.wholeW, cols, room * shape.wholeW / shape.wholeH});
    const int h = std::min(room, (w * shape.wholeH * 2 + shape.wholeW) / (2 * shape.wholeW));
    s.width = w;
    s.height = h;
    s.left = (cols - w) / 2;
    s.top = (room - h) / 2;
    s.shown.clear();
    s.column.resize(static_cast<size_t>(w * shape.across));
    s.row.resize(static_cast<size_t>(h * shape.down));
    for (int x = 0; x < w * shape.across; ++x) s.column[x] = Sample(x, w * shape.across, kPixelsX, whole);
    for (int y = 0; y < h * shape.down; ++y) s.row[y] = Sample(y, h * shape.down, kPixelsY, whole);
}

uint32_t Distance(uint32_t a, uint32_t b) {
    uint32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        d += static_cast<uint32_t>(c * c);
    }
    return d;
}

// A sextant cell: its six pixels (left to right, top to bottom) in two
// colours, the pair of its colours that is nearest to every pixel, so
// that an edge through the cell stays where it is.  Bit i of the pattern
// is pixel i in the foreground; the top-left pixel is always background.
// The pixels past the picture's last row (`shown` of them count) take no
// part and show the background.
struct Sextant {
    uint32_t fg, bg;
    int pattern;
};
Sextant FitSextant(const uint32_t (&p)[6], int shown) {
    uint32_t colours[6];
    int n = 0;
    for (int i = 0; i < shown; ++i)
        if (std::find(colours, colours + n, p[i]) == colours + n) colours[n++] = p[i];
    uint32_t a = colours[0], b = n > 1 ? colours[1] : colours[0];
    if (n > 2) {
        uint32_t best = ~0u;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                uint32_t cost = 0;
                for (int k = 0; k < shown; ++k) cost += std::min(Distance(p[k], colours[i]), Distance(p[k], colours[j]));
                if (cost < best) {
                    best = cost;
                    a = colours[i];
                    b = colours[j];
                }
            }
    }
    // a is the top-left pixel's colour: the background.
    if (Distance(p[0], b) < Distance(p[0], a)) std::swap(a, b);
    int pattern = 0;
    for (int i = 0; i < shown; ++i)
        if (a != b && Distance(p[i], b) < Distance(p[i], a)) pattern |= 1 << i;
    return {pattern ? b : a, a, pattern};
}

// The UTF-8 of a sextant pattern: U+1FB00 to U+1FB3B, with the space and the
// left and right half blocks for the three patterns that block has not.
void AppendSextant(std::string& out, int pattern) {
    if (pattern == 0) {
        out.push_back(' ');
    } else if (pattern == 0x15) {
        out += "\xe2\x96\x8c";  // U+258C left half block
    } else if (pattern == 0x2A) {
        out += "\xe2\x96\x90";  // U+2590 right half block
    } else {
        const int index = pattern - 1 - (pattern > 0x15) - (pattern > 0x2A);
        out += "\xf0\x9f\xac";
        out.push_back(static_cast<char>(0x80 + index));
    }
}

// The line under a picture that does not show whole.
void AppendHint(const Screen& s, std::string& out) {
    const Shape& shape = ShapeOf(s.shape);
    std::string text = "zubi: " + std::to_string(shape.wholeW) + " x " + std::to_string(shape.wholeH) +
                       " cells show the whole picture (this terminal has " + std::to_string(s.cols) + " x " +
                       std::to_string(s.rows) + ")";
    if (static_cast<int>(text.size()) > s.cols) text.resize(static_cast<size_t>(std::max(s.cols, 0)));
    out += "\x1b[";
    AppendNumber(out, static_cast<unsigned>(s.hintRow + 1));
    out.push_back(';');
    AppendNumber(out, static_cast<unsigned>((s.cols - static_cast<int>(text.size())) / 2 + 1));
    out += "H\x1b[0;38;2;170;170;170m";
    out += text;
    out += "\x1b[0m";
}

}  // namespace

void SamplePicture(const machine::Picture& picture, Pixels& out) {
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || picture.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
        out.fill(0);
        return;
    }
    int columns[kPixelsX];
    for (int x = 0; x < kPixelsX; ++x) columns[x] = (2 * x + 1) * w / (2 * kPixelsX);
    for (int y = 0; y < kPixelsY; ++y) {
        const uint32_t* row = picture.pixels.data() + static_cast<size_t>((2 * y + 1) * h / (2 * kPixelsY)) * w;
        uint32_t* to = out.data() + y * kPixelsX;
        for (int x = 0; x < kPixelsX; ++x) to[x] = row[columns[x]] & 0xFFFFFF;
    }
}

Colours ColoursFor(const char* colorterm) {
    const std::string_view c = colorterm ? colorterm : "";
    return c == "truecolor" || c == "24bit" ? Colours::True : Colours::Palette256;
}

uint8_t Nearest256(uint32_t rgb) {
    constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    const int c[3] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                      static_cast<int>(rgb & 0xFF)};
    // The cube: the nearest level of each channel on its own.
    int cube = 0, cubeDistance = 0;
    for (int v : c) {
        int level = 0;
        while (level < 5 && v * 2 > kLevels[level] + kLevels[level + 1]) ++level;
        cube = cube * 6 + level;
        cubeDistance += (v - kLevels[level]) * (v - kLevels[level]);
    }
    // The grey ramp 8, 18 ... 238: the step nearest the channels' mean.
    const int mean = (c[0] + c[1] + c[2]) / 3;
    const int step = std::clamp((mean - 8 + 5) / 10, 0, 23);
    const int grey = 8 + 10 * step;
    int greyDistance = 0;
    for (int v : c) greyDistance += (v - grey) * (v - grey);
    return static_cast<uint8_t>(greyDistance < cubeDistance ? 232 + step : 16 + cube);
}

void Invalidate(Screen& screen) { screen.shown.clear(); }

void Draw(Screen& s, const Pixels& pixels, std::string& out) {
    const bool relaid = s.cols != s.layoutCols || s.rows != s.layoutRows;
    if (relaid) {
        Layout(s);
        out += "\x1b[0m\x1b[2J";
        if (s.hintRow >= 0) AppendHint(s, out);
    }
    const size_t cells = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    if (s.shown.size() != cells) s.shown.assign(cells, kUnknown);

    const size_t start = out.size();
    out += "\x1b[?2026h";  // a synchronised update, where the terminal knows it
    uint32_t fg = kNoColour, bg = kNoColour;
    int atRow = -1, atCol = -1;  // where the cursor is, -1: not known
    bool any = false;
    const bool sextants = s.shape == TerminalCells::Sextant;
    const Shape& shape = ShapeOf(s.shape);
    auto pixel = [&](int row, int column) { return row < 0 || column < 0 ? 0u : pixels[row * kPixelsX + column]; };
    uint64_t* shown = s.shown.data();
    for (int y = 0; y < s.height; ++y) {
        const int* rows = s.row.data() + y * shape.down;
        for (int x = 0; x < s.width; ++x, ++shown) {
            const int* columns = s.column.data() + x * shape.across;
            uint32_t top, bottom;  // the foreground and background colours
            int pattern = 0;
            if (sextants) {
                uint32_t p[6];
                for (int i = 0; i < 6; ++i) p[i] = pixel(rows[i / 2], columns[i % 2]);
                const int shown = rows[2] >= 0 ? 6 : rows[1] >= 0 ? 4 : 2;
                const Sextant c = FitSextant(p, shown);
                top = c.fg;
                bottom = c.bg;
                pattern = c.pattern;
            } else {
                top = pixel(rows[0], columns[0]);
                bottom = pixel(rows[1], columns[0]);
            }
            const uint64_t cell = static_cast<uint64_t>(top) << 32 | static_cast<uint64_t>(bottom) << 6 |
                                  static_cast<uint64_t>(pattern);
            if (*shown == cell) continue;
            *shown = cell;
            any = true;
            const int row = s.top + y, col = s.left + x;
            if (row != atRow || col != atCol) {
                out += "\x1b[";
                AppendNumber(out, static_cast<unsigned>(row + 1));
                out.push_back(';');
                AppendNumber(out, static_cast<unsigned>(col + 1));
                out.push_back('H');
            }
            if (top != fg || bottom != bg) {
                out += "\x1b[";
                if (top != fg) AppendColour(out, s.colours, false, top);
                if (top != fg && bottom != bg) out.push_back(';');
                if (bottom != bg) AppendColour(out, s.colours, true, bottom);
                out.push_back('m');
                fg = top;
                bg = bottom;
            }
            if (sextants) AppendSextant(out, pattern);
            else out += "\xe2\x96\x80";  // U+2580 upper half block
            atRow = row;
            atCol = col + 1 < s.cols ? col + 1 : -1;  // the last column leaves it pending
        }
    }
    if (any) out += "\x1b[?2026l";
    else out.resize(start);
}

// ---- keys ------------------------------------------------------------------------------------

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kCsi8 = 0x9B;
// A run of ESCs longer than this is handed on from its front, and a sequence
// longer than this without its final byte is dropped whole: no key is that
// long.
constexpr size_t kLongestHeld = 64;

// Where the sequence in `held` begins (after the ESCs before it; an ESC
// followed by '[' is its own), npos while `held` is ESCs alone or empty.
size_t SequenceStart(const std::string& held) {
    for (size_t i = 0; i < held.size(); ++i) {
        const auto c = static_cast<unsigned char>(held[i]);
        if (c == kCsi8) return i;
        if (c == '[') return i - 1;
        if (c != kEsc) break;
    }
    return std::string::npos;
}

// The final bytes of the sequences libtermkey mistakes whatever comes before:
// the mouse (it takes the next three bytes with it, which may be the start
// of the next sequence) and CSI u (it reads its tables at the first number,
// which may be missing).
constexpr std::string_view kUnsafeFinals = "Mu";

// Whether libtermkey would mistake the sequence from its introducer on (to
// its final byte, or as far as it has come): an intermediate byte anywhere,
// a private marker ('<' to '?') first, or one of the finals above.
bool Unsafe(std::string_view sequence) {
    const size_t intro = static_cast<unsigned char>(sequence[0]) == kCsi8 ? 1 : 2;
    if (sequence.size() > intro && sequence[intro] >= '<' && sequence[intro] <= '?') return true;
    if (sequence.size() > intro && kUnsafeFinals.find(sequence.back()) != std::string_view::npos) return true;
    return std::any_of(sequence.begin() + static_cast<std::ptrdiff_t>(intro), sequence.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c <= 0x2F;
    });
}

}  // namespace

void FilterKeyBytes(std::string& held, std::string_view in, std::string& out) {
    for (const char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        const size_t start = SequenceStart(held);
        if (start == std::string::npos) {
            // Nothing waits, or ESCs do: a sequence may begin here.
            if (c == kEsc || c == kCsi8 || (c == '[' && !held.empty())) {
                held += ch;
                if (held.size() > kLongestHeld) {
                    out += held.front();
                    held.erase(0, 1);
                }
            } else {
                out += held;
                out += ch;
                held.clear();
            }
            continue;
        }
        held += ch;
        if (c >= 0x40 && c < 0x80) {  // the final byte
            if (Unsafe(std::string_view(held).substr(start))) held.resize(start);
            else {
                out += held;
                held.clear();
            }
        } else if (held.size() - start > kLongestHeld) {
            // No key: it is dropped up to its final byte.  An intermediate
            // byte in place of what came so far marks it so.
            held.resize(start + (static_cast<unsigned char>(held[start]) == kCsi8 ? 1 : 2));
            held += ' ';
        }
    }
}

void ReleaseKeyBytes(std::string& held, std::string& out) {
    const size_t start = SequenceStart(held);
    if (start != std::string::npos && Unsafe(std::string_view(held).substr(start))) held.resize(start);
    out += held;
    held.clear();
}

std::unique_ptr<KeyDecoder> KeyDecoder::ForTerminal(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return nullptr;
    // A program started in the background would be stopped for changing
    // the terminal's modes: it reads no keys then.
    if (::tcgetpgrp(fd) != ::getpgrp()) return nullptr;
    std::unique_ptr<KeyDecoder> d(new KeyDecoder);
    // Ctrl-C is a key for the program, as on the PC; DOS itself acts on it.
    d->tk_ = termkey_new(fd, TERMKEY_FLAG_CTRLC);
    if (!d->tk_) return nullptr;
    d->fd_ = fd;
    g_guard.fd = fd;
    g_guard.saved = saved;
    g_guard.modes = 1;
    InstallGuard();
    return d;
}

std::unique_ptr<KeyDecoder> KeyDecoder::ForBytes(const char* term) {
    std::unique_ptr<KeyDecoder> d(new KeyDecoder);
    d->tk_ = termkey_new_abstract(term, 0);
    if (!d->tk_) return nullptr;
    return d;
}

KeyDecoder::~KeyDecoder() { Stop(); }

void KeyDecoder::Stop() {
    if (!tk_) return;
    termkey_destroy(tk_);  // gives the terminal its modes back
    tk_ = nullptr;
    if (fd_ >= 0) g_guard.modes = 0;
}

void KeyDecoder::Push(std::string_view bytes) {
    if (tk_) Feed(bytes);
}

void KeyDecoder::Feed(std::string_view bytes) {
    std::string safe;
    FilterKeyBytes(held_, bytes, safe);
    termkey_push_bytes(tk_, safe.data(), safe.size());
}

void KeyDecoder::Release() {
    std::string rest;
    ReleaseKeyBytes(held_, rest);
    termkey_push_bytes(tk_, rest.data(), rest.size());
}

void KeyDecoder::Read() {
    // No more than libtermkey can take with what waits here; the rest
    // stays in the terminal for the next read.
    const size_t room = termkey_get_buffer_remaining(tk_);
    if (room <= held_.size()) {
        inputWaiting_ = true;
        return;
    }
    char bytes[256];
    const size_t want = std::min(sizeof bytes, room - held_.size());
    const ssize_t n = ::read(fd_, bytes, want);
    if (n > 0) {
        Feed(std::string_view(bytes, static_cast<size_t>(n)));
        inputWaiting_ = static_cast<size_t>(n) == want;  // there may be more
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        closed_ = true;  // hung up: nothing more will come
        Release();
    }
}

void KeyDecoder::Take(std::vector<InputEvent>& out, bool force) {
    if (!tk_) return;
    const uint64_t now = Now();
    if (fd_ >= 0 && !closed_ && (inputWaiting_ || now - lastRead_ >= 1000000)) {
        lastRead_ = now;
        inputWaiting_ = false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            if (p.revents & POLLIN) Read();
            else {
                closed_ = true;  // hung up: nothing more will come
                Release();
            }
        }
    }
    auto add = [&](const TermKeyKey& key) {
        if (const int step = VolumeStep(key)) {
            volumeSteps_ += step;
            return;
        }
        const std::string name = KeyName(key);
        if (name.empty()) return;
        if (auto e = ParseEvent(name)) out.push_back(*e);
    };
    TermKeyKey key{};
    bool due = false;
    while (true) {
        const TermKeyResult r = termkey_getkey(tk_, &key);
        if (r == TERMKEY_RES_KEY) {
            if (held_.empty()) escDeadline_ = 0;
            add(key);
            continue;
        }
        if (r == TERMKEY_RES_AGAIN || !held_.empty()) {
            // A partial sequence, or ESC on its own: the terminal's wait
            // tells them apart.
            if (escDeadline_ == 0) escDeadline_ = now + static_cast<uint64_t>(termkey_get_waittime(tk_)) * 1000000u;
            due = due || force || now >= escDeadline_;
            if (due && !held_.empty()) {
                Release();
                continue;
            }
            if (due && termkey_getkey_force(tk_, &key) == TERMKEY_RES_KEY) {
                escDeadline_ = 0;
                add(key);
                continue;
            }
        }
        if (r == TERMKEY_RES_EOF) closed_ = true;
        break;
    }
}

void KeyDecoder::Wait(uint64_t deadlineNs) {
    const uint64_t until = WakeBy(deadlineNs);
    const uint64_t now = Now();
    if (until <= now) return;
    const uint64_t ns = until - now;
    const timespec ts{static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)};
    pollfd p{WaitFd(), POLLIN, 0};
    if (p.fd < 0) ::nanosleep(&ts, nullptr);
    else if (::ppoll(&p, 1, &ts, nullptr) > 0) inputWaiting_ = true;
}

namespace {

struct SymName {
    TermKeySym sym;
    const char* name;
};
constexpr SymName kSymNames[] = {
    {TERMKEY_SYM_BACKSPACE, "Backspace"}, {TERMKEY_SYM_DEL, "Backspace"}, {TERMKEY_SYM_TAB, "Tab"},
    {TERMKEY_SYM_ENTER, "Enter"},         {TERMKEY_SYM_KPENTER, "Enter"}, {TERMKEY_SYM_ESCAPE, "Esc"},
    {TERMKEY_SYM_SPACE, "Space"},         {TERMKEY_SYM_UP, "Up"},         {TERMKEY_SYM_DOWN, "Down"},
    {TERMKEY_SYM_LEFT, "Left"},           {TERMKEY_SYM_RIGHT, "Right"},   {TERMKEY_SYM_HOME, "Home"},
    {TERMKEY_SYM_FIND, "Home"},           {TERMKEY_SYM_END, "End"},       {TERMKEY_SYM_SELECT, "End"},
    {TERMKEY_SYM_PAGEUP, "PgUp"},         {TERMKEY_SYM_PAGEDOWN, "PgDn"}, {TERMKEY_SYM_INSERT, "Ins"},
    {TERMKEY_SYM_DELETE, "Del"},          {TERMKEY_SYM_KP0, "0"},         {TERMKEY_SYM_KP1, "1"},
    {TERMKEY_SYM_KP2, "2"},               {TERMKEY_SYM_KP3, "3"},         {TERMKEY_SYM_KP4, "4"},
    {TERMKEY_SYM_KP5, "5"},               {TERMKEY_SYM_KP6, "6"},         {TERMKEY_SYM_KP7, "7"},
    {TERMKEY_SYM_KP8, "8"},               {TERMKEY_SYM_KP9, "9"},         {TERMKEY_SYM_KPPLUS, "+"},
    {TERMKEY_SYM_KPMINUS, "-"},           {TERMKEY_SYM_KPMULT, "*"},      {TERMKEY_SYM_KPDIV, "/"},
    {TERMKEY_SYM_KPPERIOD, "."},          {TERMKEY_SYM_KPCOMMA, ","},     {TERMKEY_SYM_KPEQUALS, "="},
};

}  // namespace

int VolumeStep(const TermKeyKey& key) {
    if (key.type != TERMKEY_TYPE_UNICODE || key.modifiers != TERMKEY_KEYMOD_ALT) return 0;
    if (key.code.codepoint == '-') return -1;
    return key.code.codepoint == '+' || key.code.codepoint == '=' ? 1 : 0;
}

std::string KeyName(const TermKeyKey& key) {
    const int mods = key.modifiers;
    switch (key.type) {
        case TERMKEY_TYPE_UNICODE: {
            const long c = key.code.codepoint;
            if (mods & TERMKEY_KEYMOD_ALT) return "";
            if (mods & TERMKEY_KEYMOD_CTRL) {
                // ^H is what many terminals send for Backspace.
                if (c == 'c' || c == 'C') return "Ctrl-C";
                return c == 'h' || c == 'H' ? "Backspace" : "";
            }
            if (c == ' ') return "Space";
            if (c > ' ' && c < 0x7F) return std::string(1, static_cast<char>(c));
            return "";
        }
        case TERMKEY_TYPE_KEYSYM:
            // Shift does not change these keys on the PC, but Shift-Tab is a
            // key of its own.
            if (mods & (TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_ALT)) return "";
            if (key.code.sym == TERMKEY_SYM_TAB && (mods & TERMKEY_KEYMOD_SHIFT)) return "";
            for (const SymName& s : kSymNames)
                if (s.sym == key.code.sym) return s.name;
            return "";
        case TERMKEY_TYPE_FUNCTION:
            if (mods != 0 || key.code.number < 1 || key.code.number > 10) return "";
            return "F" + std::to_string(key.code.number);
        default: return "";
    }
}

// ---- the front end ---------------------------------------------------------------------------

namespace {

class TerminalFrontEnd final : public FrontEnd {
public:
    TerminalFrontEnd(TerminalIo io, machine::Machine& m) : io_(std::move(io)), m_(m) {
        screen_.colours = io_.colours;
        screen_.cells = io_.cells;
        screen_.hint = true;
        if (io_.guard) InstallGuard();
        if (io_.console) TakeConsole();
    }
    ~TerminalFrontEnd() override { Shutdown(); }

    void Poll() override {
        if (!io_.keys) return;
        io_.keys->Take(events_);
        if (const int steps = io_.keys->TakeVolumeSteps()) ChangeVolume(m_, steps);
        for (const InputEvent& e : events_) Deliver(m_, e);
        events_.clear();
    }

    void Frame() override {
        if (done_ || !m_.display) return;  // nothing to show before an adapter is there
        const bool active = m_.display->GraphicsActive();
        if (active != inPicture_) {
            if (active) Enter();
            else Leave();
        }
        if (!active) return;
        const auto [cols, rows] = io_.size();
        bool draw = needDraw_ || cols != screen_.cols || rows != screen_.rows;
        if (m_.display->Changed() || !havePixels_) {
            m_.display->Sample(kPixelsX, kPixelsY, pixels_.data());
            havePixels_ = true;
            draw = true;
        }
        if (!draw) return;
        needDraw_ = false;
        screen_.cols = cols;
        screen_.rows = rows;
        out_.clear();
        Draw(screen_, pixels_, out_);
        if (!out_.empty()) io_.write(out_);
    }

    bool WaitUntil(uint64_t deadlineNs) override {
        if (!io_.keys) return false;
        io_.keys->Wait(deadlineNs);
        return true;
    }

    void Shutdown() override {
        if (done_) return;
        if (console_) std::fflush(stdout);
        done_ = true;
        if (inPicture_) Leave();
        GiveConsoleBack();
        if (io_.keys) io_.keys->Stop();
    }

private:
    void Enter() {
        if (console_) std::fflush(stdout);  // what came before goes on the normal screen
        io_.write(kEnterPicture);
        if (io_.guard) g_guard.picture = 1;
        inPicture_ = true;
        needDraw_ = true;
        havePixels_ = false;
        Invalidate(screen_);
    }

    void Leave() {
        io_.write(kLeavePicture);
        if (io_.guard) g_guard.picture = 0;
        inPicture_ = false;
        if (!held_.empty()) io_.write(held_);
        held_.clear();
    }

    // ---- standard output while the front end runs

    void Console(std::string_view bytes) {
        if (inPicture_ && !done_) {
            if (m_.display && m_.display->GraphicsActive()) {
                held_ += bytes;
                return;
            }
            Leave();  // the program has left its picture mode, the next frame is not here yet
        }
        io_.write(bytes);
    }

    static ssize_t ConsoleWrite(void* self, const char* bytes, size_t size) {
        static_cast<TerminalFrontEnd*>(self)->Console(std::string_view(bytes, size));
        return static_cast<ssize_t>(size);
    }

    void TakeConsole() {
        std::fflush(stdout);
        cookie_io_functions_t io{};
        io.write = &ConsoleWrite;
        FILE* f = ::fopencookie(this, "w", io);
        if (!f) return;
        std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
        original_ = stdout;
        console_ = f;
        stdout = f;
    }

    void GiveConsoleBack() {
        if (!console_) return;
        std::fflush(console_);
        if (stdout == console_) stdout = original_;
        std::fclose(console_);
        console_ = nullptr;
    }

    TerminalIo io_;
    machine::Machine& m_;
    Screen screen_;
    Pixels pixels_{};
    std::string out_;
    std::string held_;  // console output that waits for the picture to end
    std::vector<InputEvent> events_;
    FILE* console_ = nullptr;
    FILE* original_ = nullptr;
    bool inPicture_ = false, needDraw_ = false, havePixels_ = false, done_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(TerminalIo io, machine::Machine& m) {
    return std::make_unique<TerminalFrontEnd>(std::move(io), m);
}

}  // namespace term

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(const Options& options, machine::Machine& m) {
    if (!::isatty(1)) return nullptr;
    term::TerminalIo io;
    io.write = [](std::string_view s) { term::WriteAll(1, s); };
    io.size = [] {
        winsize ws{};
        if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            return std::pair<int, int>(ws.ws_col, ws.ws_row);
        return std::pair<int, int>(80, 24);
    };
    io.colours = term::ColoursFor(std::getenv("COLORTERM"));
    io.cells = options.terminalCells;
    if (::isatty(0)) io.keys = term::KeyDecoder::ForTerminal(0);
    io.guard = true;
    io.console = true;
    return term::MakeTerminalFrontEnd(std::move(io), m);
}

}  // namespace host
