// SPDX-License-Identifier: MIT
// The terminal front end: the program's 160 x 100 picture on the terminal's
// alternate screen, two pixels a cell with the upper half block, and keys
// from the terminal.  The picture is shown only while the program's picture
// mode is set; in text mode the console output stays readable on the normal
// screen.
#include "host/frontend/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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

#include "host/frontend/overlay.h"
#include "host/frontend/term_fallback.h"
#include "host/output/sound_setup.h"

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
    // Where the picture goes, without waiting (see TerminalOutput); -1:
    // standard output.
    volatile std::sig_atomic_t out = -1;
    bool installed = false;
};
Guard g_guard;

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[std::size(kFatalSignals)];
// The fatal signals run on a stack of their own, so that a stack overflow
// still restores the terminal.
alignas(16) char g_signalStack[64 * 1024];

uint64_t Now() { return machine::MonotonicNow(); }

// Writes `s` to `fd`, waiting for a terminal that does not take it for no
// more than `waitMs` in all, and not at all once a signal has come.
// Answers the bytes written.
size_t WriteWithin(int fd, std::string_view s, int waitMs) {
    size_t done = 0;
    const uint64_t end = Now() + static_cast<uint64_t>(waitMs) * 1000000u;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) break;
        if (n < 0 && errno == EAGAIN) {
            const uint64_t now = Now();
            if (now >= end) break;
            pollfd p{fd, POLLOUT, 0};
            const int ms = static_cast<int>((end - now + 999999) / 1000000);
            if (::poll(&p, 1, ms) > 0) continue;
            break;  // the wait is over, or a signal came
        }
        break;
    }
    return done;
}

void RestoreNow() {
    if (g_guard.picture) {
        g_guard.picture = 0;
        WriteWithin(g_guard.out >= 0 ? g_guard.out : 1, kLeavePicture, 200);
    }
    if (g_guard.modes) {
        g_guard.modes = 0;
        ::tcsetattr(g_guard.fd, TCSANOW, &g_guard.saved);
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
    int across, down;    // pixels a cell
    int wholeW, wholeH;  // cells of the whole picture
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
    s.shape = s.cells != TerminalCells::Auto                 ? s.cells
              : cols >= kHalf.wholeW && rows >= kHalf.wholeH ? TerminalCells::Half
                                                             : TerminalCells::Sextant;
    const Shape& shape = ShapeOf(s.shape);
    const int noteRows = s.ascii && rows >= 2 ? 1 : 0;  // the ASCII picture's line
    const bool whole = cols >= shape.wholeW && rows - noteRows >= shape.wholeH;
    s.hintRow = ((!whole && s.hint) || noteRows) && rows >= 2 ? rows - 1 : -1;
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
                for (int k = 0; k < shown; ++k)
                    cost += std::min(Distance(p[k], colours[i]), Distance(p[k], colours[j]));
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
    if (s.ascii) text = AsciiNote(s.width == shape.wholeW && s.height == shape.wholeH, shape.wholeW, shape.wholeH + 1);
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
            const char ascii = s.ascii ? AsciiCell(sextants, pattern, top, bottom) : 0;
            const uint64_t cell =
                static_cast<uint64_t>(top) << 32 | static_cast<uint64_t>(bottom) << 6 | static_cast<uint64_t>(pattern);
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
            if (s.ascii) out.push_back(ascii);
            else if (sextants) AppendSextant(out, pattern);
            else out += "\xe2\x96\x80";  // U+2580 upper half block
            atRow = row;
            atCol = col + 1 < s.cols ? col + 1 : -1;  // the last column leaves it pending
        }
    }
    if (any) out += "\x1b[?2026l";
    else out.resize(start);
}

// ---- keys ------------------------------------------------------------------------------------

std::unique_ptr<KeyDecoder> KeyDecoder::ForTerminal(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return nullptr;
    // A program started in the background would be stopped for changing
    // the terminal's modes: it reads no keys then.
    if (::tcgetpgrp(fd) != ::getpgrp()) return nullptr;
    // Raw input: every byte as it comes, no echo, and Ctrl-C, Ctrl-Z and
    // Ctrl-\ are keys for the program, as on the PC (DOS itself acts on
    // Ctrl-C); Ctrl-S and Ctrl-Q too, and Enter stays CR.
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | ICRNL);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) return nullptr;
    auto d = ForReading(fd);
    d->modes_ = true;
    d->saved_ = saved;
    g_guard.fd = fd;
    g_guard.saved = saved;
    g_guard.modes = 1;
    InstallGuard();
    return d;
}

std::unique_ptr<KeyDecoder> KeyDecoder::ForReading(int fd) {
    std::unique_ptr<KeyDecoder> d(new KeyDecoder);
    d->fd_ = fd;
    return d;
}

std::unique_ptr<KeyDecoder> KeyDecoder::ForBytes(const char*) { return std::unique_ptr<KeyDecoder>(new KeyDecoder); }

KeyDecoder::~KeyDecoder() { Stop(); }

void KeyDecoder::Stop() {
    if (!active_) return;
    active_ = false;
    if (modes_) {
        g_guard.modes = 0;
        ::tcsetattr(fd_, TCSANOW, &saved_);  // does not wait for the output to drain
        modes_ = false;
    }
}

void KeyDecoder::Push(std::string_view bytes) {
    if (active_) Feed(bytes);
}

void KeyDecoder::Feed(std::string_view bytes) {
    for (const char c : bytes) bytes_.Feed(static_cast<uint8_t>(c), keys_);
    if (!bytes.empty()) fed_ = true;
}

void KeyDecoder::Read() {
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
        Feed(std::string_view(bytes, static_cast<size_t>(n)));
        inputWaiting_ = static_cast<size_t>(n) == sizeof bytes;  // there may be more
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        closed_ = true;  // hung up: nothing more will come
        bytes_.Expire(keys_);
    }
}

void KeyDecoder::Take(std::vector<InputEvent>& out, bool force) {
    if (!active_) return;
    const uint64_t now = Now();
    if (fd_ >= 0 && !closed_ && (inputWaiting_ || now - lastRead_ >= 1000000)) {
        lastRead_ = now;
        inputWaiting_ = false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            if (p.revents & POLLIN) Read();
            else {
                closed_ = true;  // hung up: nothing more will come
                bytes_.Expire(keys_);
            }
        }
    }
    if (!bytes_.Partial()) {
        escDeadline_ = 0;
    } else {
        // ESC on its own or the start of a sequence: the wait since the
        // last byte tells them apart.
        if (fed_ || escDeadline_ == 0) escDeadline_ = now + kSequenceWaitNs;
        if (force || now >= escDeadline_) {
            bytes_.Expire(keys_);
            escDeadline_ = 0;
        }
    }
    fed_ = false;
    for (const DecodedKey& k : keys_) {
        volumeSteps_ += k.volume;
        if (!k.name) continue;
        const auto key = bindings_.Empty() ? std::nullopt : KeyOfScriptName(k.name);
        if (const auto action = key ? bindings_.Find(*key) : std::nullopt) {
            // A bound key: its action's PC key, or the host's action
            // where a terminal has it.
            if (const char* name = ActionKey(*action)) {
                if (auto e = ParseEvent(name)) out.push_back(*e);
            } else if (*action == Action::VolumeDown || *action == Action::VolumeUp) {
                volumeSteps_ += *action == Action::VolumeUp ? 1 : -1;
            } else if (*action == Action::Pause) {
                pause_ = true;
            }
            continue;
        }
        if (auto e = ParseEvent(k.name)) out.push_back(*e);
    }
    keys_.clear();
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

// ---- the front end ---------------------------------------------------------------------------

namespace {

class TerminalFrontEnd final : public FrontEnd {
public:
    TerminalFrontEnd(TerminalIo io, machine::Machine& m) : io_(std::move(io)), m_(m) {
        screen_.colours = io_.colours;
        screen_.cells = io_.cells;
        screen_.hint = true;
        screen_.ascii = io_.ascii;
        if (io_.growTerminal) grown_ = GrowFor(io_.size(), WholePictureSize(io_.ascii));
        if (grown_) io_.write(grown_->request);
        if (io_.guard) InstallGuard();
        if (io_.console) TakeConsole();
    }
    ~TerminalFrontEnd() override { Shutdown(); }

    void Poll() override {
        if (!io_.keys) return;
        io_.keys->Take(events_);
        if (const int steps = io_.keys->TakeVolumeSteps()) signs_.Volume(ChangeVolume(m_, steps), Now());
        for (const InputEvent& e : events_) Deliver(m_, e);
        events_.clear();
        if (io_.keys->TakePause()) m_.keyboard().Pause();
    }

    void Frame() override {
        if (done_) return;
        // What the terminal has not taken yet goes on as it takes more, in
        // text mode too.
        const bool taken = !io_.taken || io_.taken();
        if (!m_.display) return;  // nothing to show before an adapter is there
        const bool active = m_.display->GraphicsActive();
        if (active != inPicture_) {
            if (active) Enter();
            else Leave();
        }
        if (!active) return;
        const auto [cols, rows] = io_.size();
        bool draw = needDraw_ || cols != screen_.cols || rows != screen_.rows;
        // The host's sign on the terminal's last line, over the picture;
        // once it is gone the whole picture is drawn again.
        const uint64_t now = Now();
        signs_.Pause(m_.Paused() ? Sign::Kind::Paused : Sign::Kind::None, now);
        const Sign sign = signs_.At(now);
        const std::string status = sign.kind == Sign::Kind::None ? std::string() : StatusText(sign);
        if (status != status_) {
            if (status.empty()) screen_.layoutCols = -1;
            draw = true;
        }
        if (m_.display->Changed() || !havePixels_) {
            m_.display->Sample(kPixelsX, kPixelsY, pixels_.data());
            havePixels_ = true;
            draw = true;
        }
        if (!draw) return;
        if (!taken) {
            // The terminal has not taken the last frame yet: this one is
            // dropped, and the next that finds it ready shows the picture.
            needDraw_ = true;
            return;
        }
        needDraw_ = false;
        screen_.cols = cols;
        screen_.rows = rows;
        out_.clear();
        Draw(screen_, pixels_, out_);
        if (!status.empty() && (!out_.empty() || status != status_)) AppendStatus(status, cols, rows, out_);
        status_ = status;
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
        if (grown_) io_.write(SizeRequest(grown_->before.first, grown_->before.second));
        GiveConsoleBack();
        if (io_.keys) io_.keys->Stop();
        if (io_.finish) io_.finish();
    }

private:
    // The status line: the sign's words in reverse video, in the middle of
    // the last line.
    static void AppendStatus(std::string text, int cols, int rows, std::string& out) {
        if (cols <= 0 || rows <= 0) return;
        if (static_cast<int>(text.size()) > cols) text.resize(static_cast<size_t>(cols));
        out += "\x1b[" + std::to_string(rows) + ";" + std::to_string((cols - static_cast<int>(text.size())) / 2 + 1) +
               "H\x1b[0;7m" + text + "\x1b[0m";
    }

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
    Signs signs_;
    std::string status_;  // the status line shown, "" none
    FILE* console_ = nullptr;
    FILE* original_ = nullptr;
    std::optional<Growth> grown_;  // the terminal was asked to grow from its size
    bool inPicture_ = false, needDraw_ = false, havePixels_ = false, done_ = false;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(TerminalIo io, machine::Machine& m) {
    return std::make_unique<TerminalFrontEnd>(std::move(io), m);
}

namespace {

// Standard output as the terminal front end writes it: through a description
// of the terminal of its own that never blocks (standard output's own is
// shared with the shell and others), so that a terminal that stops reading
// (stopped by its user, a program on the other side of a pty that reads no
// more) cannot hold the program.  What the terminal has not taken waits
// here, in order, and goes on as soon as it takes more; the front end draws
// no new picture meanwhile.  At the end it waits a bounded time for the
// terminal, then drops what is left, says so on standard error, and points
// standard output (and standard error where it is the same terminal) at
// /dev/null so that no later write can wait on the terminal.
class TerminalOutput {
public:
    TerminalOutput() {
        fd_ = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            // No description of its own: standard output's, made
            // non-blocking for the run.
            fd_ = 1;
            flags_ = ::fcntl(1, F_GETFL);
            if (flags_ >= 0) ::fcntl(1, F_SETFL, flags_ | O_NONBLOCK);
        } else {
            own_ = true;
        }
        g_guard.out = fd_;
    }
    ~TerminalOutput() {
        if (g_guard.out == fd_) g_guard.out = -1;
        if (own_) ::close(fd_);
        else if (flags_ >= 0) ::fcntl(1, F_SETFL, flags_);
    }
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    void Write(std::string_view s) {
        if (gone_) return;
        if (pending_.size() + s.size() > kMostPending) {
            dropped_ += s.size();  // console text while the terminal takes nothing
            return;
        }
        pending_ += s;
        Send();
    }

    bool Taken() {
        Send();
        return pending_.empty();
    }

    void Finish() {
        if (!pending_.empty() && !gone_) {
            const size_t n = WriteWithin(fd_, pending_, kFinishWaitMs);
            pending_.erase(0, n);
        }
        dropped_ += pending_.size();
        pending_.clear();
        if (!own_ && flags_ >= 0) {
            ::fcntl(1, F_SETFL, flags_);  // standard output's description is the shell's too
            flags_ = -1;
        }
        if (dropped_ == 0 || gone_) return;
        const std::string line = "zubi: the terminal took no output for " + std::to_string(kFinishWaitMs) +
                                 " ms: " + std::to_string(dropped_) + " bytes of it dropped\n";
        struct stat out {
        }, err{};
        const bool same = ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
                          out.st_ino == err.st_ino && out.st_rdev == err.st_rdev;
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (!same) {
            WriteWithin(2, line, 0);
        }
        if (null >= 0) {
            std::fflush(stdout);
            ::dup2(null, 1);
            if (same) ::dup2(null, 2);
            ::close(null);
        }
        gone_ = true;
    }

private:
    void Send() {
        if (pending_.empty() || gone_) return;
        const size_t n = WriteWithin(fd_, pending_, 0);
        if (n == 0 && errno != EAGAIN && errno != EINTR) {
            // The terminal is gone (hung up): nothing it is sent arrives.
            pending_.clear();
            gone_ = true;
            return;
        }
        pending_.erase(0, n);
    }

    // What may wait: a frame or two and the console text written meanwhile.
    static constexpr size_t kMostPending = 4u << 20;
    static constexpr int kFinishWaitMs = 1000;
    int fd_ = -1;
    bool own_ = false;
    int flags_ = -1;
    std::string pending_;
    size_t dropped_ = 0;
    bool gone_ = false;
};

}  // namespace

}  // namespace term

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(const Options& options, machine::Machine& m) {
    if (!::isatty(1)) return nullptr;
    term::TerminalIo io;
    auto out = std::make_shared<term::TerminalOutput>();
    io.write = [out](std::string_view s) { out->Write(s); };
    io.taken = [out] { return out->Taken(); };
    io.finish = [out] { out->Finish(); };
    io.size = [] {
        winsize ws{};
        if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            return std::pair<int, int>(ws.ws_col, ws.ws_row);
        return std::pair<int, int>(80, 24);
    };
    io.colours = term::ColoursFor(std::getenv("COLORTERM"));
    io.cells = options.terminalCells;
    io.ascii = !term::LocaleHasUtf8();
    io.growTerminal = options.growTerminal;
    if (::isatty(0)) io.keys = term::KeyDecoder::ForTerminal(0);
    if (io.keys) io.keys->Bind(options.bindings);
    io.guard = true;
    io.console = true;
    return term::MakeTerminalFrontEnd(std::move(io), m);
}

}  // namespace host
