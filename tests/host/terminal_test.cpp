// SPDX-License-Identifier: MIT
// The terminal front end: its keys, its picture and the terminal it gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frontend/terminal.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "harness/screen.h"

namespace {

using host::term::Colours;
using host::term::Pixels;

using harness::kTextRgb;

// A display as the adapter offers it, with a picture set by the test.
class FakeDisplay : public machine::DisplayView {
public:
    machine::Picture picture;
    bool changed = true;
    bool graphics = false;
    int renders = 0;
    void Render(machine::Picture& out) override {
        out = picture;
        changed = false;
        ++renders;
    }
    bool Changed() override { return changed; }
    bool GraphicsActive() const override { return graphics; }
};

// A picture of w x h pixels as a renderer draws the 160 x 100 pixels: every
// pixel a block, every cell of 80 columns the half block with two colours.
machine::Picture Rendered(const Pixels& pixels, int w, int h) {
    machine::Picture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.pixels[static_cast<size_t>(y) * w + x] = pixels[y * 100 / h * 160 + x * 160 / w];
    return p;
}

// ---- keys

struct KeyCase {
    const char* bytes;
    const char* name;  // nullptr: no key for the PC
    uint8_t scan, ch;
};

TEST(TerminalKeys, BytesBecomeThePcKeysOfTheirScriptNames) {
    const KeyCase cases[] = {
        {"\x1b[A", "Up", 0x48, 0},
        {"\x1bOA", "Up", 0x48, 0},
        {"\x1b[B", "Down", 0x50, 0},
        {"\x1b[C", "Right", 0x4D, 0},
        {"\x1b[D", "Left", 0x4B, 0},
        {"\r", "Enter", 0x1C, 0x0D},
        {"\x1bOM", "Enter", 0x1C, 0x0D},
        {"\x1b", "Esc", 0x01, 0x1B},
        {"a", "a", 0x1E, 'a'},
        {"A", "A", 0x1E, 'A'},
        {"7", "7", 0x08, '7'},
        {"/", "/", 0x35, '/'},
        {" ", "Space", 0x39, 0x20},
        {"\x7f", "Backspace", 0x0E, 0x08},
        {"\x08", "Backspace", 0x0E, 0x08},
        {"\t", "Tab", 0x0F, 0x09},
        {"\x03", "Ctrl-C", 0x2E, 0x03},
        {"\x1bOP", "F1", 0x3B, 0},
        {"\x1b[15~", "F5", 0x3F, 0},
        {"\x1b[21~", "F10", 0x44, 0},
        {"\x1b[H", "Home", 0x47, 0},
        {"\x1b[1~", "Home", 0x47, 0},
        {"\x1b[F", "End", 0x4F, 0},
        {"\x1b[4~", "End", 0x4F, 0},
        {"\x1b[5~", "PgUp", 0x49, 0},
        {"\x1b[6~", "PgDn", 0x51, 0},
        {"\x1b[2~", "Ins", 0x52, 0},
        {"\x1b[3~", "Del", 0x53, 0},
        {"\x1bOx", "8", 0x09, '8'},
        // Keys the PC program would not see as these keys: nothing.
        {"\x1b[23~", nullptr, 0, 0},
        {"\x1b[1;5A", nullptr, 0, 0},
        {"\x01", nullptr, 0, 0},
        {"\x1b[Z", nullptr, 0, 0},
        {"\xc3\xa9", nullptr, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        auto keys = host::term::KeyDecoder::ForBytes("xterm");
        ASSERT_NE(keys, nullptr);
        keys->Push(c.bytes);
        std::vector<host::InputEvent> events;
        keys->Take(events, true);
        if (!c.name) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, host::InputEvent::Kind::Key);
        EXPECT_EQ(events[0].name, c.name);
        EXPECT_EQ(events[0].key.scan, c.scan);
        EXPECT_EQ(events[0].key.ch, c.ch);
    }
}

TEST(TerminalKeys, ALoneEscWaitsForTheRestOfASequence) {
    auto keys = host::term::KeyDecoder::ForBytes("xterm");
    std::vector<host::InputEvent> events;
    keys->Push("\x1b");
    keys->Take(events);
    EXPECT_TRUE(events.empty());  // it may be the start of an arrow key
    keys->Push("[A");
    keys->Take(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Up");

    events.clear();
    keys->Push("\x1bx");  // ESC and a key at once: Alt-x, nothing for the PC
    keys->Push("w\x1b");
    keys->Take(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "w");
    keys->Take(events, true);  // the wait is over
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "Esc");
}

// ---- the picture

TEST(TerminalPicture, SamplingFindsThe160x100PixelsAtAnyResolution) {
    Pixels pixels;
    for (int i = 0; i < 16000; ++i) pixels[i] = static_cast<uint32_t>(i * 977) & 0xFFFFFF;
    for (auto [w, h] : {std::pair{640, 400}, {640, 200}, {320, 200}, {720, 350}, {160, 100}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Pixels out{};
        host::term::SamplePicture(Rendered(pixels, w, h), out);
        EXPECT_EQ(out, pixels);
    }
    // No picture yet: black.
    Pixels out;
    out.fill(0x123456);
    host::term::SamplePicture(machine::Picture{}, out);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[15999], 0u);
}

TEST(TerminalPicture, SamplingTakesTheCentreOfEachHalfCell) {
    // Each 4 x 4 block of a 640 x 400 picture has a border of another colour
    // (as the glyph's edges might): only the centre counts.
    machine::Picture p;
    p.width = 640;
    p.height = 400;
    p.pixels.assign(640 * 400, 0xFFFFFF);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            if (x % 4 == 2 && y % 4 == 2) p.pixels[y * 640 + x] = static_cast<uint32_t>(x / 4 + y / 4);
    Pixels out{};
    host::term::SamplePicture(p, out);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[5 * 160 + 7], 12u);
    EXPECT_EQ(out[99 * 160 + 159], 258u);
}

TEST(TerminalPicture, The256ColourFallbackMapsThePaletteToItsNearestColours) {
    // Cube entries 16 + 36 r + 6 g + b with levels 0, 95, 135, 175, 215, 255;
    // grey ramp 232 + i for 8 + 10 i.
    constexpr uint8_t kExpected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(host::term::Nearest256(kTextRgb[i]), kExpected[i]) << "colour " << i;
    EXPECT_EQ(host::term::Nearest256(0x808080), 244);  // a grey between the cube's levels

    EXPECT_EQ(host::term::ColoursFor("truecolor"), Colours::True);
    EXPECT_EQ(host::term::ColoursFor("24bit"), Colours::True);
    EXPECT_EQ(host::term::ColoursFor(nullptr), Colours::Palette256);
    EXPECT_EQ(host::term::ColoursFor("yes"), Colours::Palette256);
}

struct DrawCase {
    Colours colours;
    const char* expected;
};

TEST(TerminalPicture, AChangeOf2x2PixelsRedrawsTwoCells) {
    const DrawCase cases[] = {
        {Colours::True, "\x1b[?2026h\x1b[11;11H\x1b[38;2;170;0;0;48;2;0;0;170m\xe2\x96\x80\xe2\x96\x80\x1b[?2026l"},
        {Colours::Palette256, "\x1b[?2026h\x1b[11;11H\x1b[38;5;124;48;5;19m\xe2\x96\x80\xe2\x96\x80\x1b[?2026l"},
    };
    for (const DrawCase& c : cases) {
        host::term::Screen screen;
        screen.cols = 160;
        screen.rows = 50;
        screen.colours = c.colours;
        Pixels pixels{};
        std::string out;
        host::term::Draw(screen, pixels, out);
        EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[?2026h\x1b[1;1H", 0), 0u);  // cleared, all drawn

        // Pixels (10, 20) and (11, 20) red, (10, 21) and (11, 21) blue: the
        // cells of row 10, columns 10 and 11.
        pixels[20 * 160 + 10] = pixels[20 * 160 + 11] = 0xAA0000;
        pixels[21 * 160 + 10] = pixels[21 * 160 + 11] = 0x0000AA;
        out.clear();
        host::term::Draw(screen, pixels, out);
        EXPECT_EQ(out, c.expected);

        out.clear();
        host::term::Draw(screen, pixels, out);
        EXPECT_EQ(out, "");  // nothing changed, nothing written
    }
}

TEST(TerminalPicture, CellsApartGetACursorMoveAndColoursOnlyWhenTheyChange) {
    host::term::Screen screen;
    screen.cols = 160;
    screen.rows = 50;
    Pixels pixels{};
    std::string out;
    host::term::Draw(screen, pixels, out);
    pixels[0] = 0xFFFFFF;               // cell (0, 0): white over black
    pixels[5] = 0xFFFFFF;               // cell (5, 0): the same colours
    pixels[99 * 160 + 159] = 0x555555;  // cell (159, 49): black over grey
    out.clear();
    host::term::Draw(screen, pixels, out);
    EXPECT_EQ(out,
              "\x1b[?2026h"
              "\x1b[1;1H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x96\x80"
              "\x1b[1;6H\xe2\x96\x80"
              "\x1b[50;160H\x1b[38;2;0;0;0;48;2;85;85;85m\xe2\x96\x80"
              "\x1b[?2026l");
}

TEST(TerminalPicture, ASmallerTerminalShowsThePictureFittedAndCentred) {
    host::term::Screen screen;
    screen.cols = 80;
    screen.rows = 24;
    Pixels pixels;
    pixels.fill(0xAAAAAA);
    std::string out;
    host::term::Draw(screen, pixels, out);
    EXPECT_EQ(screen.width, 76);  // 24 rows of 48 pixels: 76 columns keep the proportions
    EXPECT_EQ(screen.height, 24);
    EXPECT_EQ(screen.left, 2);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[?2026h\x1b[1;3H", 0), 0u);
    size_t blocks = 0;
    for (size_t p = out.find("\xe2\x96\x80"); p != std::string::npos; p = out.find("\xe2\x96\x80", p + 1)) ++blocks;
    EXPECT_EQ(blocks, 76u * 24u);

    // A wider terminal: the whole picture, centred; the size change clears.
    screen.cols = 200;
    screen.rows = 60;
    out.clear();
    host::term::Draw(screen, pixels, out);
    EXPECT_EQ(screen.width, 160);
    EXPECT_EQ(screen.height, 50);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[?2026h\x1b[6;21H", 0), 0u);
}

// ---- the front end

struct Terminal {
    machine::Machine m{machine::MachineType::Vga, machine::ClockMode::Virtual};
    FakeDisplay display;
    std::string out;
    host::term::KeyDecoder* keys = nullptr;
    bool taken = true;       // whether the terminal has taken what was written
    std::string finishedAt;  // the output when the front end's last wait began
    int finishes = 0;
    std::unique_ptr<host::FrontEnd> fe;  // last: it is shut down first

    explicit Terminal(bool console = false) {
        m.display = &display;
        host::term::TerminalIo io;
        io.write = [this](std::string_view s) { out += s; };
        io.size = [] { return std::pair<int, int>(160, 50); };
        io.taken = [this] { return taken; };
        io.finish = [this] {
            finishedAt = out;
            ++finishes;
        };
        io.keys = host::term::KeyDecoder::ForBytes("xterm");
        io.console = console;
        keys = io.keys.get();
        fe = host::term::MakeTerminalFrontEnd(std::move(io), m);
    }
};

TEST(TerminalFrontEnd, ThePictureIsShownOnlyInThePictureMode) {
    Terminal t;
    Pixels pixels{};
    pixels[0] = 0xFF5555;
    t.display.picture = Rendered(pixels, 640, 400);
    t.fe->Frame();
    EXPECT_EQ(t.out, "");  // text mode: the console output is on the normal screen

    t.display.graphics = true;
    t.fe->Frame();
    EXPECT_EQ(t.out.rfind(host::term::kEnterPicture, 0), 0u);
    EXPECT_NE(t.out.find("\x1b[1;1H\x1b[38;2;255;85;85;48;2;0;0;0m\xe2\x96\x80"), std::string::npos);
    EXPECT_EQ(t.display.renders, 1);

    t.out.clear();
    t.fe->Frame();  // nothing changed: no render, no output
    EXPECT_EQ(t.out, "");
    EXPECT_EQ(t.display.renders, 1);

    t.display.graphics = false;
    t.fe->Frame();
    EXPECT_EQ(t.out, host::term::kLeavePicture);
}

TEST(TerminalFrontEnd, WithoutAnAdapterNothingIsShown) {
    Terminal t;
    t.m.display = nullptr;
    t.fe->Frame();
    t.fe->Shutdown();
    EXPECT_EQ(t.out, "");
}

TEST(TerminalFrontEnd, ShutdownGivesTheScreenAndCursorBackOnce) {
    Terminal t;
    t.display.graphics = true;
    t.fe->Frame();
    t.out.clear();
    t.fe->Shutdown();
    EXPECT_NE(t.out.find(host::term::kLeaveAlternate), std::string::npos);
    EXPECT_NE(t.out.find(host::term::kShowCursor), std::string::npos);
    t.out.clear();
    t.fe->Shutdown();
    t.fe->Frame();  // after the end nothing comes back
    t.fe.reset();
    EXPECT_EQ(t.out, "");
}

// A terminal that has not taken the last frame gets no new one: the frame
// is dropped, and the next frame that finds the terminal ready shows the
// picture as it is then.  The end waits for it once, after the last write.
TEST(TerminalFrontEnd, AFrameTheTerminalHasNoRoomForIsDroppedNotWaitedFor) {
    Terminal t;
    t.display.graphics = true;
    t.fe->Frame();
    t.out.clear();
    t.taken = false;
    Pixels pixels{};
    pixels[0] = 0xFF5555;
    t.display.picture = Rendered(pixels, 640, 400);
    t.display.changed = true;
    t.fe->Frame();
    EXPECT_EQ(t.out, "");
    t.taken = true;
    t.fe->Frame();  // nothing changed since, yet the picture is drawn now
    EXPECT_NE(t.out.find("\x1b[1;1H\x1b[38;2;255;85;85;48;2;0;0;0m\xe2\x96\x80"), std::string::npos);

    t.taken = false;
    t.fe->Shutdown();
    t.fe->Shutdown();
    EXPECT_EQ(t.finishes, 1);
    EXPECT_EQ(t.finishedAt, t.out);
    EXPECT_TRUE(t.out.ends_with(host::term::kLeavePicture));
}

TEST(TerminalFrontEnd, ConsoleOutputIsNeverWrittenOverThePicture) {
    FILE* const console = stdout;
    {
        Terminal t(true);
        std::fputs("before\r\n", stdout);
        t.display.graphics = true;
        t.fe->Frame();
        EXPECT_EQ(t.out.rfind("before\r\n", 0), 0u);
        t.out.clear();
        std::fputs("during\r\n", stdout);  // waits: the picture is shown
        EXPECT_EQ(t.out, "");
        // The program leaves its picture mode and writes at once, before the
        // next frame: the picture goes first, then the text.
        t.display.graphics = false;
        std::fputs("after\r\n", stdout);
        EXPECT_EQ(t.out, std::string(host::term::kLeavePicture) + "during\r\nafter\r\n");

        // A fatal stop in the picture mode: the text follows the picture's end.
        t.display.graphics = true;
        t.fe->Frame();
        t.out.clear();
        std::fputs("Runtime error 002 at 0000:0000.", stdout);
        t.fe->Shutdown();
        EXPECT_EQ(t.out, std::string(host::term::kLeavePicture) + "Runtime error 002 at 0000:0000.");
        EXPECT_EQ(stdout, console);
    }
    EXPECT_EQ(stdout, console);
}

TEST(TerminalFrontEnd, KeysReachTheBiosKeyboardBuffer) {
    Terminal t;
    t.keys->Push("\x1b[Aa\x03");
    t.fe->Poll();
    auto& kb = t.m.keyboard();
    ASSERT_FALSE(kb.Empty());
    EXPECT_EQ(kb.Pop().scan, 0x48);
    EXPECT_EQ(kb.Pop().ch, 'a');
    const machine::KeyCode c = kb.Pop();
    EXPECT_EQ(c.scan, 0x2E);
    EXPECT_EQ(c.ch, 3);
    EXPECT_TRUE(kb.Empty());
}

}  // namespace

namespace {

// The host's signs on the terminal: a status line on its last line while
// the pause lasts (or the volume stands), and the whole picture again after.
TEST(TerminalFrontEnd, ThePauseStandsOnTheLastLineAndGoesWithIt) {
    Terminal t;
    t.display.graphics = true;
    t.fe->Frame();
    t.out.clear();
    t.m.keyboard().Pause();
    t.fe->Frame();
    EXPECT_NE(t.out.find("\x1b[50;"), std::string::npos);
    EXPECT_NE(t.out.find("\x1b[0;7mzubi: paused; a key goes on\x1b[0m"), std::string::npos) << t.out;
    t.out.clear();
    t.fe->Frame();  // nothing changed: nothing written
    EXPECT_EQ(t.out, "");
    t.keys->Push("x");
    t.fe->Poll();  // the key that ends the pause
    EXPECT_FALSE(t.m.Paused());
    t.fe->Frame();
    t.fe->Frame();
    t.fe->Frame();
    // It fades for half a second in the window; the terminal draws the
    // picture again when it is gone.
    const uint64_t until = machine::MonotonicNow() + 2000000000;
    while (t.out.find("\x1b[2J") == std::string::npos && machine::MonotonicNow() < until) t.fe->Frame();
    EXPECT_NE(t.out.find("\x1b[0m\x1b[2J"), std::string::npos);
    EXPECT_EQ(t.out.find("zubi: paused"), std::string::npos);
}

}  // namespace
