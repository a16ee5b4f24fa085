// SPDX-License-Identifier: MIT
#include "shell/startup.h"

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/maze.h"
#include "game/player.h"
#include "game/playloop.h"
#include "game/playsound.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "shell/scores.h"
#include "shell/title.h"
#include "sound/sound.h"
#include "support/assets.h"
#include "support/console.h"
#include "support/textview.h"
#include "support/timer.h"
#include "video/font.h"
#include "video/mode.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace shell {

using platform::Text;
using support::ConsoleWrite;
using support::DecimalText;
using support::SwitchGiven;

// Carries the program from its entry to its exit. Main first connects the units and initialises
// the devices, then either shows the help text or runs LoadAll, the title loop and ReleaseAll in
// that order; both ways end in the disclaimer and Halt. LoadAll fills the data blocks, the font
// and the score table that the title screen draws from, so it has to finish before TitleLoop
// starts. ReleaseAll saves the scores and gives that data back once graphics mode has been left.
void ConnectUnits() {
    input::Commands.silenceSound = &game::SilenceSound;
    input::Commands.drawSoundIndicator = &DrawSoundIndicator;
    input::Commands.redrawMaze = &game::RedrawMaze;
    input::Commands.drawTitleScreen = &DrawTitleScreen;
    game::Shell.drawSoundIndicator = &DrawSoundIndicator;
    game::Shell.insertScore = [] { InsertScore(Scores); };
}

void ResetShell() {
    MapBlock = MapTilesBlock = SpritesBlock = support::DataBlock();
    Scores = ScoreTable{};
    GameFont = nullptr;
}

void WriteBanner() { ConsoleWrite("ZUBI ZUBI  Version 1.0\r\nA maze chase in sixteen colours\r\n\r\n"); }

// The start-up routine's frame on the program's stack: its return address
// and frame link, the report's text and the temporaries of its
// concatenation.
constexpr uint16_t kLoadAllFrameBytes = 1136;

void LoadAll() {
    const platform::StackFrame frame(kLoadAllFrameBytes);
    ConsoleWrite("Loading Data\r\n");
    support::LoadDataFile(MapBlock, "MAP");
    support::LoadDataFile(MapTilesBlock, "MAPTILES");
    support::LoadDataFile(SpritesBlock, "SPRITES");
    // Points at the global block itself and is the resting value of TileSheet: title code that
    // switches to MapTilesBlock for a moment puts this one back.
    video::TileSheet = &SpritesBlock;
    GameFont = video::LoadFont("FONTS");
    LoadScores(Scores);
    game::DecodeMap();

    ConsoleWrite("Initializing Sprites System\r\n");
    game::CreateGhosts();
    game::ResetGhosts();
    game::CreatePlayer();
    game::CreateBonus();
    // The power pellets are copied to the screen with every sprite update,
    // which is what makes their blinking visible.
    for (const game::PelletEntry& pellet : game::PelletTable)
        video::AddRefreshPoint(video::RefreshList, pellet.x, pellet.y);

    ConsoleWrite("\r\nStarting Timer");
    support::StartTimer();
    // The step length for a rate of 120, in timer ticks; TitleLoop hands it to TakeTicks to pace
    // its animation.
    support::StepTicks = support::TicksForRate(120);

    ConsoleWrite(" - Complete\r\nStarting Sound");
    sound::MusicLoad(sound::Theme, "THEME");
    // Has to come before the patches are loaded: for the AdLib it runs AdlibReset, which zeroes
    // registers 0xF4 down to 0x02 and would wipe an instrument loaded earlier.
    sound::StartSound();
    if (sound::Device == sound::kAdlib) {
        // Channels 0 to 2 all take the first instrument of the patch file.
        for (uint8_t channel = 0; channel < 3; ++channel)
            sound::AdlibLoadPatch(channel, sound::PatchBlock.data, sound::PatchBlock.size);
    }
    // PatchByte answers 0 past the end of the file, so a short patch file selects program 0
    // instead of reading beyond the block.
    if (sound::MidiClass) {
        // The programs of the effects' channels 4, 5 and 6: patch bytes 9 to 11.
        for (uint8_t channel = 4; channel <= 6; ++channel)
            sound::MidiMessage2(sound::kMidiProgram, channel, sound::PatchByte(static_cast<uint16_t>(channel + 5)));
    }

    Text report(" - Complete\r\nDos Free:");
    report += DecimalText(static_cast<int32_t>(support::DosFreeBytes()), 0);
    report += "\r\nHeap Free:";
    report += DecimalText(static_cast<int32_t>(platform::MemAvail()), 0);
    report += "\r\nStack Free:";
    report += DecimalText(support::StackFreeBytes(), 0);
    report += "\r\n\r\nPress any key to continue";
    ConsoleWrite(report);
    // The wait depends on the switch; without it Main goes straight on to graphics mode.
    if (SwitchGiven("/debug")) support::WaitKey();
}

void ReleaseAll() {
    game::DisposeGhosts();
    SaveScores(Scores);
    ConsoleWrite("Halted: Graphics");
    // Clears SoundActive, so SoundExit does not stop the device a second time. The patch block and
    // the C/MS shadow bytes are not freed here; SoundExit does that.
    sound::StopSound();
    ConsoleWrite(" Sound");
    support::StopTimer();
    ConsoleWrite(" Timer - Releasing Memory");
    sound::MusicFree(sound::Theme);
    video::FreeFont(GameFont);
    support::FreeDataFile(SpritesBlock);
    support::FreeDataFile(MapTilesBlock);
    support::FreeDataFile(MapBlock);
    ConsoleWrite(" - Complete\r\n");
}

void Main() {
    ConnectUnits();
    support::InitTimer();
    // Comes before the help check, so a patch file may be loaded even for a help run. SoundExit is
    // installed by then and frees it; as StartSound has not run, it finds SoundActive false and
    // skips StopSound.
    sound::InitSound();
    video::InitVideo();
    input::InitJoystick();
    WriteBanner();
    if (SwitchGiven("/?") || SwitchGiven("/help")) {
        support::ShowTextSection("help");
    } else {
        LoadAll();
        video::EnterGraphicsMode();
        input::JoystickStartup();
        TitleLoop();
        video::LeaveGraphicsMode();
        WriteBanner();
        ReleaseAll();
    }
    support::ShowTextSection("disclaimer");
    platform::Halt(0);
}

}  // namespace shell
