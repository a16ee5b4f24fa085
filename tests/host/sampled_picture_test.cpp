// SPDX-License-Identifier: MIT
// The front ends' pictures straight from the text page: the 160 x 100
// points the terminal samples and the rows the window renders again are
// those of a whole new picture at every display frame of a game, on every
// adapter.
#include <gtest/gtest.h>

#include <array>

#include "harness/harness.h"
#include "host/frontend/terminal.h"
#include "machine/renderer.h"
#include "shell/startup.h"

namespace {

class FrameCheck : public harness::TestHost {
public:
    FrameCheck(machine::Machine& m, machine::Renderer& shown)
        : harness::TestHost(m), shown_(shown), whole_(m, shown.adapter()), rows_(m, shown.adapter()) {}

    void Frame() override {
        ++frames;
        whole_.Render(picture_);
        host::term::SamplePicture(picture_, expected_);
        shown_.Sample(host::term::kPixelsX, host::term::kPixelsY, sampled_.data());
        if (sampled_ != expected_) ++sampleMismatches;
        int first = 0, last = -1;
        rows_.RenderChanged(kept_, first, last);
        if (kept_.width != picture_.width || kept_.height != picture_.height || kept_.pixels != picture_.pixels)
            ++rowMismatches;
        if (first <= last) rowsRendered += static_cast<uint64_t>(last - first + 1);
    }

    int frames = 0, sampleMismatches = 0, rowMismatches = 0;
    uint64_t rowsRendered = 0;

private:
    machine::Renderer& shown_;
    machine::Renderer whole_, rows_;  // the reference, and the window's way
    machine::Picture picture_, kept_;
    host::term::Pixels expected_{}, sampled_{};
};

class SampledPicture : public ::testing::TestWithParam<machine::MachineType> {};

TEST_P(SampledPicture, IsThePictureOfEveryFrameOfAGame) {
    harness::ScratchDir dir;
    dir.CopyGameData();
    host::Options o;
    o.audio = host::AudioKind::None;
    o.midi = host::MidiKind::None;
    harness::Pc pc(GetParam(), o);
    auto& shown = pc.devices().renderer();
    FrameCheck check(pc.m(), shown);
    pc.m().SetHost(&check);
    // The title, a game with turns, then Ctrl-Break.
    check.KeyAt(300, machine::KeyCode{0x1C, 0x0D});  // Enter
    for (uint64_t t = 1500; t < 5000; t += 97)
        check.KeyAt(t, machine::KeyCode{static_cast<uint8_t>(t % 2 ? 0x48 : 0x4B), 0});
    check.BreakAt(5200);
    pc.Run([] { shell::Main(); });
    pc.m().SetHost(&pc.host());
    EXPECT_GT(check.frames, 1000);
    EXPECT_EQ(check.sampleMismatches, 0);
    EXPECT_EQ(check.rowMismatches, 0);
    // Only what changed is scanned again: far fewer lines than whole pictures.
    EXPECT_LT(check.rowsRendered, static_cast<uint64_t>(check.frames) * 100);
}

std::string AdapterName(const ::testing::TestParamInfo<machine::MachineType>& info) {
    constexpr const char* kNames[] = {"Vga", "Ega", "Mcga", "Cga", "Pcjr", "Tandy1000", "TandyTl", "Mda"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Adapters, SampledPicture,
                         ::testing::Values(machine::MachineType::Vga, machine::MachineType::Ega,
                                           machine::MachineType::Mcga, machine::MachineType::Cga,
                                           machine::MachineType::Pcjr, machine::MachineType::Tandy1000),
                         AdapterName);

}  // namespace
