// SPDX-License-Identifier: MIT
#include "shell/title.h"

#include "game/ghosts.h"
#include "game/maze.h"
#include "game/player.h"
#include "game/playloop.h"
#include "game/playsound.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "shell/scores.h"
#include "sound/device.h"
#include "sound/midi.h"
#include "support/assets.h"
#include "support/console.h"
#include "support/gamestate.h"
#include "support/timer.h"
#include "video/font.h"
#include "video/picture.h"

namespace shell {

using platform::Text;

namespace {

// Paints the title screen, animates it and starts games from it. DrawTitleScreen draws the whole
// picture; from then on AnimationStep repaints small parts of it, timed by the 32-phase clock in
// TitleState. TitleLoop owns that state, polls the keys and the joystick, and repaints the screen
// after a game while the clock carries on where it stood. TileSheet is shared with the other
// drawing code: whatever points it at MapTilesBlock here must set it back to SpritesBlock before
// returning.
constexpr uint8_t kTextColour = 7;

// ---- the layout of the title screen
constexpr uint8_t kFruitRowX = 37, kFruitRowY = 94, kFirstFruitTile = 56, kFruitCount = 8;
// The six tiles stand 5 apart, so the first word starts its tiles at x 91 to 116 and the second,
// shifted by 36, at 127 to 152.
constexpr uint8_t kArtworkX = 91, kArtworkShift = 36, kArtworkTopY = 3, kArtworkBottomY = 8;
constexpr uint8_t kArtworkTopTile = 96, kArtworkBottomTile = 102, kArtworkTiles = 6;
constexpr uint8_t kRosterY = 32, kRosterStep = 7, kNameX = 98, kCharacterX = 127;
constexpr uint8_t kEmblemX = 120, kEmblemY = 7, kEmblemTile = 80;
constexpr uint8_t kDotX = 101, kDotY = 74, kDotTile = 32;
constexpr uint8_t kPelletX = 101, kPelletY = 80, kPelletTile = 33;
constexpr uint8_t kIconX = 90, kIconShowX = 89;

// ---- the high-score panel
constexpr uint8_t kPanelLeft = 16, kPanelTop = 14, kPanelRight = 69, kPanelBottom = 72;
constexpr uint8_t kPanelEdge = 9, kPanelColour = 1;
constexpr uint8_t kScoreX = 19, kInitialsX = 60, kFirstEntryY = 25, kEntryStep = 6;
constexpr uint8_t kDefaultColour = 9, kBestColour = 15, kBestInitialsColour = 14;
constexpr uint8_t kLastScoreX = 43, kLastScoreY = 64, kLastScoreColour = 3;

// ---- the sound switch
constexpr uint8_t kSoundX = 107, kSoundY = 94, kSoundRight = 142, kSoundBottom = 98, kSwitchX = 129;
constexpr uint8_t kOnColour = 10, kOffColour = 4;

// ---- the animation
constexpr uint16_t kPhases = 32;
// These positions must equal those of "ENTER TO PLAY" and "ESC TO EXIT" in ScreenTexts, because
// FlashKeys redraws just the first word of each on top of the existing text.
constexpr uint8_t kFlashX = 98, kFlashY = 15, kEscX = 103, kEscY = 21;
// RunningLights has offsets worked out from these edges (57, 187, 89 and 244), so moving the frame
// means changing those numbers too.
constexpr uint8_t kLightsLeft = 87, kLightsTop = 29, kLightsRight = 157, kLightsBottom = 60;
// 30 modulo 16 is 14, a step on which AnimationStep draws nothing else.
constexpr uint16_t kDisplayPhase = 30;

// Dereferences GameFont, so no text may be drawn before LoadAll has set it or after ReleaseAll has
// freed it.
const video::Font& TextFont() { return *GameFont; }

void DrawEntryText(const ScreenText& t) {
    if (t.centred != 0) {
        video::DrawTextCentred(TextFont(), t.x, t.y, t.text, kTextColour);
    } else {
        video::DrawText(TextFont(), t.x, t.y, t.text, kTextColour);
    }
}

// The ghost icons beside the names, through the Scene: frame f of each.
void DrawGhostIcons(uint8_t frame) {
    // A ghost's tiles start at 8 times its number: ghost 2 in frame 1 is tile 17, drawn at y 46.
    for (uint8_t g = 0; g < 4; ++g) {
        const auto y = static_cast<uint8_t>(kRosterY + kRosterStep * g);
        // The order matters: the background goes back first to remove the old frame, the new one
        // is drawn over it, and then the finished block is shown, starting one column left of the
        // icon.
        video::RestoreBlock(kIconX, y);
        video::DrawTile5(kIconX, y, static_cast<uint8_t>(8 * g + frame));
        video::ShowBlock8x8(kIconShowX, y);
    }
}

// The power pellets of the maze and the one beside "50 POINTS".
void BlinkTitlePellets() {
    // Uses the game's own counter. AnimationStep calls this every 8 steps; the pellets are erased
    // at count 0 and drawn at count 3, so they stay dark for 24 steps and lit for the rest of the
    // cycle.
    game::BlinkCounter = static_cast<uint16_t>((game::BlinkCounter + 1) % game::BlinkCycles);
    if (game::BlinkCounter == 0) {
        for (const game::PelletEntry& p : game::PelletTable)
            video::FillRect(p.x, p.y, static_cast<uint8_t>(p.x + 2), static_cast<uint8_t>(p.y + 2), 0);
        video::FillRect(kPelletX, kPelletY, kPelletX + 2, kPelletY + 2, 0);
    } else if (game::BlinkCounter == 3) {
        // The pellet tile lives in the map sheet, while the other title tiles come from the sprite
        // sheet, hence the switch and the return below.
        video::TileSheet = &MapTilesBlock;
        for (const game::PelletEntry& p : game::PelletTable) video::PutTile3(p.x, p.y, kPelletTile);
        video::PutTile3(kPelletX, kPelletY, kPelletTile);
        video::TileSheet = &SpritesBlock;
    }
}

// The exclusive-or with 8 swaps colours 2 and 10 between the two words, so they flash in
// opposition: the first call draws ENTER in 2 and ESC in 10, the next ENTER in 10 and ESC in 2.
void FlashKeys(TitleState& state) {
    video::DrawText(TextFont(), kFlashX, kFlashY, "ENTER", state.flashColour);
    state.flashColour ^= 8;
    video::DrawText(TextFont(), kEscX, kEscY, "ESC", state.flashColour);
}

void StartGame() {
    game::PlayGame();
    DrawTitleScreen();
}

}  // namespace

void DrawScreenTexts(uint8_t first, uint8_t count) {
    // The range is not checked; first + count may be at most 12, the size of ScreenTexts.
    for (uint8_t i = first; i < first + count; ++i) DrawEntryText(ScreenTexts[i]);
}

void DrawPanel() {
    video::DrawBox(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kPanelEdge);
    // Inset by one pixel on all sides so that the edge just drawn stays visible.
    video::FillRect(kPanelLeft + 1, kPanelTop + 1, kPanelRight - 1, kPanelBottom - 1, kPanelColour);
    // Rounded corners.
    video::PutPixel(kPanelLeft, kPanelTop, 0);
    video::PutPixel(kPanelLeft, kPanelBottom, 0);
    video::PutPixel(kPanelRight, kPanelTop, 0);
    video::PutPixel(kPanelRight, kPanelBottom, 0);
}

void DrawHighScoreList() {
    DrawPanel();
    for (uint8_t i = 0; i < 5; ++i) {
        const ScoreEntry& e = Scores.entries[i];
        const auto y = static_cast<uint8_t>(kFirstEntryY + kEntryStep * i);
        // A default entry is drawn in 9 even in first place. A score that is not a default gets 15
        // in the top row and 7 below it.
        uint8_t colour = e.isDefault != 0 ? kDefaultColour : (i == 0 ? kBestColour : kTextColour);
        video::DrawText(TextFont(), kScoreX, y, support::ScoreText(static_cast<uint32_t>(e.score)), colour);
        // Colour 15 can come only from a top entry that is not a default, so the test singles out
        // that row: its score stays 15 and its initials become 14.
        if (colour == kBestColour) colour = kBestInitialsColour;
        video::DrawTextCentred(TextFont(), kInitialsX, y, e.initials, colour);
    }
    video::DrawTextCentred(TextFont(), kLastScoreX, kLastScoreY,
                           support::ScoreText(static_cast<uint32_t>(Scores.lastScore)), kLastScoreColour);
    // Entries 4 to 6 are the panel's headings "HIGH", "SCORES" and "LAST SCORE"; those from 7 on
    // belong to the initials entry.
    DrawScreenTexts(4, 3);
}

void DrawSoundIndicator() {
    // Clears the old text first, since "ON" is shorter than "OFF" and would leave its last letter
    // standing.
    video::FillRect(kSoundX, kSoundY, kSoundRight, kSoundBottom, 0);
    video::DrawText(TextFont(), kSoundX, kSoundY, "S\\FO\\7UND", kTextColour);
    if (game::SoundOn) {
        video::DrawText(TextFont(), kSwitchX, kSoundY, "ON", kOnColour);
    } else {
        video::DrawText(TextFont(), kSwitchX, kSoundY, "OFF", kOffColour);
    }
}

void DrawTitleScreen() {
    game::Level = 0;
    // Set before DrawLives, which takes no argument and so has to find the number in the globals.
    game::Lives = 3;
    support::TickCounter = 0;
    video::ClearScreen(0);
    game::DrawMaze();
    game::DrawLives();
    // One loop serves three lists of different length: eight fruits at x 37, 43 and so on to 79,
    // six artwork columns and four ghosts.
    for (uint8_t i = 0; i < kFruitCount; ++i) {
        video::PutTile5(static_cast<uint8_t>(kFruitRowX + 6 * i), kFruitRowY,
                        static_cast<uint8_t>(kFirstFruitTile + i));
        if (i < kArtworkTiles) {
            // The artwork word stands twice side by side.
            for (uint8_t x :
                 {static_cast<uint8_t>(kArtworkX + 5 * i), static_cast<uint8_t>(kArtworkX + kArtworkShift + 5 * i)}) {
                video::PutTile5(x, kArtworkTopY, static_cast<uint8_t>(kArtworkTopTile + i));
                video::PutTile5(x, kArtworkBottomY, static_cast<uint8_t>(kArtworkBottomTile + i));
            }
        }
        if (i < 4) {
            const game::GhostRow& g = game::GhostTable[i];
            const auto y = static_cast<uint8_t>(kRosterY + kRosterStep * i);
            // Adding 8 gives the bright variant of the ghost's colour, so the name stands out from
            // the character text beside it.
            video::DrawText(TextFont(), kNameX, y, g.Name, static_cast<uint8_t>(g.Colour + 8));
            video::DrawText(TextFont(), kCharacterX, y, g.Character, g.Colour);
        }
    }
    DrawScreenTexts(0, 4);
    video::PutTile5(kEmblemX, kEmblemY, kEmblemTile);
    video::TileSheet = &MapTilesBlock;
    video::PutTile3(kDotX, kDotY, kDotTile);
    video::TileSheet = &SpritesBlock;
    DrawSoundIndicator();
    DrawHighScoreList();
}

void RunningLights(TitleState& state) {
    // Four interleaved sets of every fourth pixel of the frame's outline.
    for (uint16_t s = 0; s < 4; ++s) {
        // Four advances in the loop bring the index back to where it began, and the one after the
        // loop moves it on by one for the next call. From index 0 the sets get colours 12, 4, 0
        // and 15; on the next call they get 4, 0, 15 and 12, which makes the lights appear to run.
        state.lightIndex = static_cast<uint16_t>((state.lightIndex + 1) % 4);
        const uint8_t colour = LightColours[state.lightIndex];
        // v walks the four sides at once, clockwise from each side's starting corner: with v = 30
        // it sets (87, 29), (157, 60), (87, 59) and (157, 30).
        uint16_t v = static_cast<uint16_t>(30 + s);
        for (; v <= kLightsBottom; v = static_cast<uint16_t>(v + 4)) {
            video::PutPixel(static_cast<uint8_t>(v + 57), kLightsTop, colour);
            video::PutPixel(static_cast<uint8_t>(187 - v), kLightsBottom, colour);
            video::PutPixel(kLightsLeft, static_cast<uint8_t>(89 - v), colour);
            video::PutPixel(kLightsRight, static_cast<uint8_t>(v), colour);
        }
        // The left and right sides are finished here, but the longer top and bottom go on. For set
        // 0, v leaves the first loop at 62 and becomes 119, four pixels past the last top pixel at
        // 115, so the spacing has no break.
        for (v = static_cast<uint16_t>(v + 57); v <= kLightsRight; v = static_cast<uint16_t>(v + 4)) {
            video::PutPixel(static_cast<uint8_t>(v), kLightsTop, colour);
            video::PutPixel(static_cast<uint8_t>(244 - v), kLightsBottom, colour);
        }
    }
    state.lightIndex = static_cast<uint16_t>((state.lightIndex + 1) % 4);
}

void AnimationStep(TitleState& state) {
    state.phase = static_cast<uint16_t>((state.phase + 1) % kPhases);
    // Spreads the drawing so that a step does at most one of these jobs. The lights move on phases
    // 1, 9, 17 and 25, that is every 8 steps, and the keys flash every 16.
    switch (state.phase % 16) {
        // The icons alternate between two frames: frame 0 at phase 0 and frame 1 at phase 16.
        case 0: DrawGhostIcons(state.phase == 0 ? 0 : 1); break;
        case 1:
        case 9: RunningLights(state); break;
        case 4:
        case 12: BlinkTitlePellets(); break;
        case 8: FlashKeys(state); break;
        default: break;
    }
    if (sound::Device == sound::kMt32 && state.phase == kDisplayPhase) {
        // Both texts are 20 characters long with the name in the same place, so only the stars
        // come and go; the first text sent is the one without them.
        sound::Mt32DisplayText(state.displayCount % 2 == 1 ? "***  ZUBI  ZUBI  ***" : "     ZUBI  ZUBI     ");
        ++state.displayCount;
    }
}

void TitleLoop() {
    TitleState state;
    game::Score = 0;
    // Set before DrawTitleScreen, whose sound indicator reads it.
    game::SoundOn = true;
    DrawTitleScreen();
    // Zeroed again after the drawing, so that ticks that passed meanwhile do not count towards the
    // first step.
    support::TickCounter = 0;
    while (state.lastKey != 27) {
        if (support::TakeTicks(static_cast<int16_t>(support::StepTicks))) AnimationStep(state);
        if (support::KeyPressed()) {
            // One byte a pass: an extended key's scan code comes as a key of
            // its own on the next pass.
            state.lastKey = support::ReadKey();
            // ENTER plays a game and returns here; ESC is kept from the command keys and ends the
            // loop at its next test.
            if (state.lastKey == 13) {
                StartGame();
            } else if (state.lastKey != 27) {
                input::HandleCommandKey(state.lastKey, true);
            }
        } else if (game::JoystickOn && (input::JoystickButton(0) || input::JoystickButton(1))) {
            // Reached only when no key is waiting, so a key press comes before a joystick button.
            StartGame();
        }
    }
    game::SilenceSound();
    // Drops keys typed ahead, so they do not answer a later prompt.
    support::FlushKeys();
}

}  // namespace shell
