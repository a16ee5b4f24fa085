// SPDX-License-Identifier: MIT
// Adapter detection, the start of the unit, the picture mode's register
// writes on each adapter and the way back to text mode.
#include <cstdio>
#include <string>

#include "video_fixture.h"

namespace {

using machine::MachineType;
using platform::Registers;
using video::VideoAdapter;

// Upper-case hex of fixed width lets the tests compare events as whole strings. snprintf cuts the
// text to the 39 characters that fit `s`, and a format with a single conversion can leave `b` out
// because surplus arguments are ignored.
std::string Hex(const char* format, unsigned a, unsigned b = 0) {
    char s[40];
    std::snprintf(s, sizeof s, format, a, b);
    return s;
}

// Records the program's port writes and video BIOS calls in their order.
class Recorder {
public:
    // The service takes the place of the BIOS at interrupt 0x10 and passes each call on to it. It
    // holds `this`, so a Recorder must not be copied or moved and has to exist for as long as the
    // interrupt can be raised.
    explicit Recorder(harness::Pc& pc) : pc_(pc) {
        machine::VideoBios* bios = &videotest::BiosOf(pc.m());
        pc.m().SetService(0x10, [this, bios](Registers& r) {
            // Port writes made since the last event came before this call. They are collected
            // first, otherwise they would be listed after it.
            Flush();
            // Noted before the BIOS runs, so AX and BX show what the caller asked for and not the
            // answer.
            events.push_back(Hex("INT10 %04X %04X", r.ax, r.bx));
            if (onCall) onCall(r);
            bios->Int10(r);
            if (afterCall) afterCall(r);
            Flush();
        });
    }
    // The host's log of writes is left as it is; moving `seen_` to its end is what keeps earlier
    // writes out of the events.
    void Start() {
        events.clear();
        seen_ = pc_.host().writes.size();
    }
    // Writes after the last BIOS call have not been collected yet, hence the flush. The service
    // stays installed, so recording goes on after this.
    std::vector<std::string> Stop() {
        Flush();
        return events;
    }
    std::vector<std::string> events;
    // `onCall` sees the registers before the BIOS does, `afterCall` sees the BIOS's answer. Both
    // get a reference and could change the registers; an empty one is skipped.
    std::function<void(Registers&)> onCall, afterCall;

private:
    // Turns the log entries from `seen_` on into events. A word write shows four digits and a byte
    // write two: 0x01 to port 0x3D8 becomes "OUT 3D8 01".
    void Flush() {
        const auto& w = pc_.host().writes;
        for (; seen_ < w.size(); ++seen_)
            events.push_back(w[seen_].word ? Hex("OUTW %03X %04X", w[seen_].port, w[seen_].value)
                                           : Hex("OUT %03X %02X", w[seen_].port, w[seen_].value));
    }
    harness::Pc& pc_;
    // Index of the first entry in the host's log that is not yet an event.
    size_t seen_ = 0;
};

// ---- detection ------------------------------------------------------------------------

TEST(DetectAdapter, FindsEachMachineType) {
    const struct {
        MachineType type;
        VideoAdapter expected;
    } cases[] = {
        {MachineType::Mda, VideoAdapter::Mda},           {MachineType::Cga, VideoAdapter::Cga},
        {MachineType::Pcjr, VideoAdapter::PcJr},         {MachineType::Tandy1000, VideoAdapter::Tandy1000},
        {MachineType::TandyTl, VideoAdapter::TandyTlSl}, {MachineType::Ega, VideoAdapter::Ega},
        {MachineType::Vga, VideoAdapter::Vga},           {MachineType::Mcga, VideoAdapter::Mcga},
    };
    for (const auto& c : cases) {
        // A new machine for each case, gone before the next one is built. Detection is called
        // directly, without pc.Run.
        harness::Pc pc(c.type);
        EXPECT_EQ(video::DetectAdapter(), c.expected) << static_cast<int>(c.type);
    }
}

// The handler swallows function 0x1A, so the registers come back as they went in. With that answer
// the same machine is found as Mcga in the test above; without it detection settles on Vga.
TEST(DetectAdapter, AVgaBiosWithoutDisplayCodeIsAVga) {
    harness::Pc pc(MachineType::Mcga);
    machine::VideoBios* bios = &videotest::BiosOf(pc.m());
    pc.m().SetService(0x10, [bios](Registers& r) {
        if (r.ah() != 0x1A) bios->Int10(r);
    });
    EXPECT_EQ(video::DetectAdapter(), VideoAdapter::Vga);
}

TEST(DetectAdapter, AnEgaWith64KIsClassifiedByTheLaterSteps) {
    harness::Pc pc(MachineType::Ega);
    machine::VideoBios* bios = &videotest::BiosOf(pc.m());
    pc.m().SetService(0x10, [bios](Registers& r) {
        // Worked out before the BIOS call, because BL carries the question on the way in and the
        // memory size on the way out.
        const bool info = r.ah() == 0x12 && r.bl() == 0x10;
        bios->Int10(r);
        // A size code of 0 in BL means 64K. The result is Cga although the machine is an EGA, so
        // that code alone turns the EGA down.
        if (info) r.SetBl(0x00);
    });
    EXPECT_EQ(video::DetectAdapter(), VideoAdapter::Cga);  // an AT's machine ID, no Tandy
}

TEST(DetectAdapter, TheBiosAnswersAsTheMachine) {
    const struct {
        MachineType type;
        // `id` is the byte at F000:FFFE and `tandy` the one at FC00:0000. Tandy1000 and TandyTl
        // agree in both; only the configuration call, interrupt 0x15 with AH = 0xC0, tells them
        // apart.
        uint8_t id, tandy;
        bool configuration;
    } cases[] = {
        {MachineType::Pcjr, 0xFD, 0xFF, false},   {MachineType::Tandy1000, 0xFF, 0x21, false},
        {MachineType::TandyTl, 0xFF, 0x21, true}, {MachineType::Cga, 0xFE, 0xFF, false},
        {MachineType::Vga, 0xFC, 0xFF, true},
    };
    for (const auto& c : cases) {
        harness::Pc pc(c.type);
        EXPECT_EQ(platform::PeekByte(0xF000, 0xFFFE), c.id);
        EXPECT_EQ(platform::PeekByte(0xFC00, 0x0000), c.tandy);
        Registers r;
        r.ax = 0xC000;
        platform::Interrupt(0x15, r);
        // Carry set means that the BIOS does not know the call, hence the negation.
        EXPECT_EQ(r.carry, !c.configuration) << static_cast<int>(c.type);
    }
}

// ---- start of the unit -------------------------------------------------------------------

TEST(InitVideo, ReportsTheAdapterAndTakesTheBuffers) {
    harness::Pc pc(MachineType::Vga);
    EXPECT_EQ(pc.Run([] {
        // Taken before InitVideo, so the difference below covers all that it keeps from the heap:
        // exactly the two buffers.
        const uint32_t free = platform::MemAvail();
        video::InitVideo();
        EXPECT_FALSE(video::SafeMode);
        EXPECT_EQ(platform::ExitProc, &video::VideoExit);
        EXPECT_NE(video::Buffer1, nullptr);
        EXPECT_NE(video::Buffer2, nullptr);
        EXPECT_NE(video::Buffer1, video::Buffer2);
        EXPECT_EQ(free - platform::MemAvail(), 2u * video::kBufferBytes);
        EXPECT_FALSE(video::GraphicsActive);
    }),
              0);
    EXPECT_EQ(pc.host().console, "Video card detected: VGA\r\n");
}

// The switch is found behind another word and in capitals; the tests of EnterGraphicsMode give it
// in small letters. The tail has to be set before InitVideo reads it.
TEST(InitVideo, TheSafeSwitch) {
    harness::Pc pc(MachineType::Ega);
    pc.SetCommandTail("/joy /SAFE");
    pc.Run([] { video::InitVideo(); });
    EXPECT_TRUE(video::SafeMode);
}

// Globals, because ExitProc is a plain function pointer and cannot carry captured state. Each test
// that installs PreviousExit resets the flag first.
bool g_previousRan = false;
uint32_t g_freeAtExit = 0;
// Stands for an exit procedure installed before the unit's own. It measures the free memory when
// its turn comes, so a match with the value from before InitVideo shows that everything had been
// given back by then.
void PreviousExit() {
    g_previousRan = true;
    g_freeAtExit = platform::MemAvail();
}

// InitVideo ends the program here with exit code 0, so nothing after it in the lambda runs. `free`
// therefore lives outside and is compared once Run has returned.
TEST(InitVideo, RefusesAMonochromeAdapter) {
    harness::Pc pc(MachineType::Mda);
    uint32_t free = 0;
    g_previousRan = false;
    const int code = pc.Run([&] {
        free = platform::MemAvail();
        platform::ExitProc = &PreviousExit;
        video::InitVideo();
        ADD_FAILURE() << "InitVideo returned on an MDA";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pc.host().console,
              "Video card detected: MDA\r\nThis program does not work on a monochrome display adapter!\r\n");
    EXPECT_TRUE(g_previousRan);
    EXPECT_EQ(g_freeAtExit, free);
}

TEST(VideoExit, FreesEverythingAndHandsOn) {
    harness::Pc pc(MachineType::Cga);
    uint32_t free = 0;
    g_previousRan = false;
    EXPECT_EQ(pc.Run([&] {
        free = platform::MemAvail();
        // Set before InitVideo, which puts VideoExit into ExitProc; VideoExit then has this
        // procedure to hand on to.
        platform::ExitProc = &PreviousExit;
        video::InitVideo();
        video::EnterGraphicsMode();
        // The sprites and the refresh point give the exit procedure lists to clear, and graphics
        // mode is left on, so the mode has to be reset on the way out too.
        for (int i = 0; i < 6; ++i) video::AddSprite(0, 0, 0, 5);
        video::AddRefreshPoint(video::RefreshList, 1, 1);
    }),
              0);
    EXPECT_TRUE(g_previousRan);
    EXPECT_EQ(g_freeAtExit, free);
    EXPECT_EQ(video::SpriteList.first, nullptr);
    EXPECT_FALSE(videotest::RendererOf(pc.m()).GraphicsActive());
}

// ---- the picture mode ----------------------------------------------------------------------

const std::vector<std::string> kCgaPairs = {"OUTW 3D4 7F04", "OUTW 3D4 6406", "OUTW 3D4 7007", "OUTW 3D4 0109"};

// Strings the parts together in the order given, so the table below can share the common stretches
// of a sequence.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(EnterGraphicsMode, WritesTheRegistersOfEachAdapter) {
    // XT-class machines have no mask at port 0x70: it reads 0xFF.
    const std::vector<std::string> xtMask = {"OUT 070 FF"}, xtUnmask = {"OUT 070 7F"};
    // Bit 7 of port 0x70 masks the NMI. The values fit setting and then clearing that bit in what
    // the port reads: 0xFF gives FF and 7F, 0x00 gives 80 and 00.
    const std::vector<std::string> atMask = {"OUT 070 80"}, atUnmask = {"OUT 070 00"};
    // Function 0x0F asks for the current mode, then mode 2 is set. 0x01 at port 0x3D8 keeps 80
    // columns with the picture off while the registers change.
    const std::vector<std::string> start = {"INT10 0F00 0000", "INT10 0002 0000", "OUT 3D8 01"};
    // Bit 3 turns the picture back on; bit 5, the blink bit, stays clear.
    const std::vector<std::string> end = {"OUT 3D8 09"};
    // The low byte is the register index and the high byte its value: 4F01 puts 0x4F into register
    // 1. The list runs through registers 0x00 to 0x19 in order.
    const std::vector<std::string> egaCrtc = {
        "OUTW 3D4 7000", "OUTW 3D4 4F01", "OUTW 3D4 5C02", "OUTW 3D4 2F03", "OUTW 3D4 5F04", "OUTW 3D4 0705",
        "OUTW 3D4 0406", "OUTW 3D4 1107", "OUTW 3D4 0008", "OUTW 3D4 0109", "OUTW 3D4 060A", "OUTW 3D4 070B",
        "OUTW 3D4 000C", "OUTW 3D4 000D", "OUTW 3D4 000E", "OUTW 3D4 000F", "OUTW 3D4 E110", "OUTW 3D4 2411",
        "OUTW 3D4 C712", "OUTW 3D4 2813", "OUTW 3D4 0814", "OUTW 3D4 E015", "OUTW 3D4 F016", "OUTW 3D4 A317",
        "OUTW 3D4 FF18", "OUTW 3D4 0019"};
    // Register 9 holds the scan lines of a row less one: 0109 makes two, 0209 three and 0309 four.
    // On a VGA without /safe, INT10 1200 0030 selects 200 scan lines; it acts on the next mode set
    // and so must come before mode 2.
    const struct {
        MachineType type;
        const char* tail;
        std::vector<std::string> expected;
    } cases[] = {
        {MachineType::Cga, "", Join({start, xtMask, kCgaPairs, xtUnmask, end})},
        {MachineType::Tandy1000, "", Join({start, xtMask, kCgaPairs, xtUnmask, end})},
        {MachineType::TandyTl, "/safe", Join({start, xtMask, kCgaPairs, xtUnmask, end})},
        {MachineType::Pcjr, "", Join({start, xtMask, kCgaPairs, xtUnmask, end, {"OUT 3DA 03", "OUT 3DA 00"}})},
        {MachineType::Mcga, "", Join({start, atMask, kCgaPairs, atUnmask, end, {"INT10 1003 0000"}})},
        {MachineType::Ega, "",
         Join({start,
               atMask,
               {"INT10 1102 0000", "INT10 1003 0000", "INT10 1000 1406", "OUT 3C2 23", "OUTW 3C4 0300", "OUTW 3C4 0101",
                "OUTW 3C4 0302", "OUTW 3C4 0003", "OUTW 3C4 0304"},
               egaCrtc,
               atUnmask,
               end})},
        {MachineType::Ega, "/safe",
         Join({start, atMask, {"OUTW 3D4 0209", "INT10 1003 0000", "INT10 1000 1406"}, atUnmask, end})},
        {MachineType::Vga, "",
         Join({{"INT10 0F00 0000", "INT10 1200 0030", "INT10 0002 0000", "OUT 3D8 01"},
               atMask,
               {"OUTW 3D4 0309"},
               atUnmask,
               end,
               {"INT10 1003 0000"}})},
        {MachineType::Vga, "/safe", Join({start, atMask, {"OUTW 3D4 0309"}, atUnmask, end, {"INT10 1003 0000"}})},
    };
    for (const auto& c : cases) {
        harness::Pc pc(c.type);
        pc.SetCommandTail(c.tail);
        Recorder rec(pc);
        bool maskedInBios = true;
        rec.onCall = [&](Registers& r) {
            // On AT-class machines the NMI must be masked during these calls. 1003 is exempt
            // because MCGA and VGA make it after unmasking. XT-class machines are left out, as
            // their port reads 0xFF whatever happens.
            if (r.ah() == 0x11 || r.ah() == 0x10)
                if (machine::AtClass(c.type) && r.ax != 0x1003) maskedInBios &= (platform::In8(0x70) & 0x80) != 0;
        };
        std::vector<std::string> got;
        pc.Run([&] {
            video::InitVideo();
            // Started after InitVideo, so that its own BIOS calls stay out of the list, and
            // stopped inside Run, before the exit procedure adds the return to text mode.
            rec.Start();
            video::EnterGraphicsMode();
            got = rec.Stop();
            EXPECT_TRUE(video::GraphicsActive);
            EXPECT_EQ(video::SavedVideoMode, 3);
        });
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.type) << " " << c.tail;
        EXPECT_TRUE(maskedInBios);
    }
}

TEST(EnterGraphicsMode, LeavesEachAdapterShowingTheHundredRowPicture) {
    const struct {
        MachineType type;
        const char* tail;
        // Rows times lines per row gives the height, except on the EGA with /safe: 350 lines at
        // three per row are 116 full rows and two lines of another, so 117.
        int rows, rowLines, width, height;
    } cases[] = {
        {MachineType::Cga, "", 100, 2, 640, 200},       {MachineType::Pcjr, "", 100, 2, 640, 200},
        {MachineType::Tandy1000, "", 100, 2, 640, 200}, {MachineType::TandyTl, "", 100, 2, 640, 200},
        {MachineType::Mcga, "", 100, 4, 640, 400},      {MachineType::Ega, "", 100, 2, 640, 200},
        {MachineType::Ega, "/safe", 117, 3, 640, 350},  {MachineType::Vga, "", 100, 4, 640, 400},
        {MachineType::Vga, "/safe", 100, 4, 720, 400},
    };
    for (const auto& c : cases) {
        harness::Pc pc(c.type);
        pc.SetCommandTail(c.tail);
        machine::Renderer& renderer = videotest::RendererOf(pc.m());
        pc.Run([&] {
            video::InitVideo();
            EXPECT_FALSE(renderer.GraphicsActive());
            video::EnterGraphicsMode();
            // Read inside Run, since the exit procedure puts the text mode back when the program
            // ends.
            const machine::ScanGeometry g = renderer.Geometry();
            EXPECT_EQ(g.rows, c.rows) << static_cast<int>(c.type) << c.tail;
            EXPECT_EQ(g.rowLines, c.rowLines) << static_cast<int>(c.type) << c.tail;
            EXPECT_EQ(g.columns * g.dotWidth, c.width) << static_cast<int>(c.type) << c.tail;
            EXPECT_EQ(g.lines, c.height) << static_cast<int>(c.type) << c.tail;
            EXPECT_FALSE(renderer.adapter().BlinkEnabled()) << static_cast<int>(c.type) << c.tail;
            EXPECT_TRUE(renderer.adapter().VideoEnabled());
            EXPECT_TRUE(renderer.GraphicsActive());
        });
    }
}

// VideoExit is called straight after LeaveGraphicsMode and must add no second mode set. 1202 0030
// selects 400 scan lines again and, acting on the next mode set, has to precede mode 3.
TEST(LeaveGraphicsMode, RestoresTheModeOnceOnly) {
    harness::Pc pc(MachineType::Vga);
    Recorder rec(pc);
    std::vector<std::string> got;
    pc.Run([&] {
        video::InitVideo();
        video::EnterGraphicsMode();
        rec.Start();
        video::LeaveGraphicsMode();
        EXPECT_FALSE(video::GraphicsActive);
        video::VideoExit();
        got = rec.Stop();
    });
    EXPECT_EQ(got, (std::vector<std::string>{"INT10 1202 0030", "INT10 0003 0000"}));
    EXPECT_FALSE(videotest::RendererOf(pc.m()).GraphicsActive());
    EXPECT_EQ(videotest::BiosOf(pc.m()).mode(), 3);
}

TEST(VideoExit, AFatalStopEndsInTextModeBeforeTheReport) {
    harness::Pc pc(MachineType::Ega);
    Recorder rec(pc);
    // Starts at npos, so the comparison below fails if mode 3 is never set.
    size_t consoleAtModeSet = std::string::npos;
    rec.onCall = [&](Registers& r) {
        if (r.ax == 0x0003) consoleAtModeSet = pc.host().console.size();
    };
    const int code = pc.Run([] {
        video::InitVideo();
        video::EnterGraphicsMode();
        platform::RunError(203, "GetMem");
    });
    EXPECT_EQ(code, 203);
    const size_t report = pc.host().console.find("Runtime error 203");
    ASSERT_NE(report, std::string::npos);
    // The console was no longer than the report's position when the mode was set, so the report
    // came afterwards. A mode set clears the screen and would wipe out a message printed before
    // it.
    EXPECT_LE(consoleAtModeSet, report);
    EXPECT_FALSE(videotest::RendererOf(pc.m()).GraphicsActive());
    EXPECT_EQ(videotest::BiosOf(pc.m()).mode(), 3);
}

TEST(WriteRegisterTable, OneWordWritePerRegister) {
    harness::Pc pc(MachineType::Ega);
    Recorder rec(pc);
    rec.Start();
    video::WriteRegisterTable(video::EgaSequencerTable);
    EXPECT_EQ(rec.Stop(), (std::vector<std::string>{"OUTW 3C4 0300", "OUTW 3C4 0101", "OUTW 3C4 0302", "OUTW 3C4 0003",
                                                    "OUTW 3C4 0304"}));
    // The word 0101 has index 1 in its low byte and value 1 in its high byte; the adapter must
    // have split it that way.
    EXPECT_EQ(videotest::AdapterOf(pc.m()).seq[1], 0x01);
}

}  // namespace
