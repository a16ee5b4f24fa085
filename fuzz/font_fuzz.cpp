// SPDX-License-Identifier: MIT
// FONTS.DAT through the text operations: every code, every escape, in the
// transparent and the opaque modes, at both parities of x.
#include "common/fuzz_pc.h"
#include "common/program.h"
#include "platform/platform.h"
#include "shell/title.h"
#include "support/assets.h"
#include "video/video.h"

namespace {

// Texts as the game draws them, and texts that hold every code 1 to 127.
platform::Text SampleText(int i) {
    static constexpr const char* kGameTexts[] = {
        "READY!", "GAME OVER", "S\\FO\\7UND", "\\EEXCELLENT!", "00012340", "\\\\x\\G\\a\\", "PLAYER ONE",
    };
    constexpr int kGame = sizeof kGameTexts / sizeof kGameTexts[0];
    if (i < kGame) return platform::Text(kGameTexts[i]);
    platform::Text t;
    // Each text starts 40 codes after the one before and holds at most 45, so neighbours overlap
    // by five: 1 to 45, 41 to 85, 81 to 125, then 121 to 127.
    for (int c = 1 + 40 * (i - kGame); c < 128 && t.size() < 45; ++c) t += static_cast<char>(c);
    return t;
}
// Seven game texts and four code runs; a text added to the table above must be counted here too,
// or the last run is no longer drawn.
constexpr int kSampleTexts = 7 + 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("FONTS.DAT", data, size);
    fuzz::RunSetup setup;
    setup.commandTail = "/auto";
    const int code = fuzz::RunProgram(setup, [] {
        fuzz::NoteHeapStart();
        fuzz::StartServices();
        video::Font* font = video::LoadFont("FONTS");
        // The font must be the last block taken, because everything after its structure becomes
        // unreadable here.
        fuzz::PoisonHeapAfter(reinterpret_cast<const uint8_t*>(font) + sizeof(video::Font));
        if (font->textMode != video::kTransparentText) fuzz::Fail("LoadFont left the font in an opaque mode");
        shell::GameFont = font;
        video::ClearScreen(0);
        for (uint8_t mode : {video::kTransparentText, uint8_t{0}, uint8_t{1}}) {
            video::SetTextMode(*font, mode);
            for (int i = 0; i < kSampleTexts; ++i) {
                const platform::Text text = SampleText(i);
                (void)video::TextWidth(*font, text);
                for (uint8_t x : {0, 1, 43, 150}) {
                    // With eleven texts the rows go from 0 to 80 in steps of 8, clear of the
                    // centred text's starting row at 92.
                    video::DrawText(*font, x, static_cast<uint8_t>(8 * (i % 12)), text, 15);
                    video::DrawTextCentred(*font, x, 92, text, 7);
                }
            }
        }
        video::SetTextMode(*font, video::kTransparentText);
        shell::DrawScreenTexts(0, 12);
        // Cleared before the font is freed, so the global never points at a released block.
        shell::GameFont = nullptr;
        video::FreeFont(font);
    });
    fuzz::ExpectNamedExit(code);
    return 0;
}
