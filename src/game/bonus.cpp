// SPDX-License-Identifier: MIT
#include "game/bonus.h"

#include "game/ghosts.h"
#include "game/levels.h"
#include "game/maze.h"
#include "game/player.h"
#include "game/playloop.h"
#include "game/playsound.h"
#include "sound/device.h"
#include "sound/drivers.h"
#include "support/assets.h"
#include "support/console.h"
#include "support/gamestate.h"
#include "support/timer.h"
#include "video/font.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace game {

// Settles what happens when the player meets something: fruit and frightened ghosts turn into
// points, a ghost in Scatter or Chase costs a life. CheckCollisions compares sprite positions and
// hands over to ShowPoints or DeathSequence, which both finish before play goes on. The fruit's
// state sits in Bonus, where a positive TimeLeft makes it edible. CreateBonus has to run first,
// since the fruit's methods follow Bonus.sprite without a check.
BonusRecord Bonus;

namespace {

constexpr uint8_t kFruitTileSize = 5;
constexpr uint8_t kCreatedX = 150, kCreatedY = 90;
constexpr uint16_t kFruitSteps = 1080;  // 9 seconds of 120 Hz steps
constexpr uint16_t kFruitSpread = 120;  // and up to one more
constexpr uint8_t kPointsColour = 11;
constexpr uint8_t kMessageColour = 14;
constexpr uint8_t kReadyX = 43, kReadyY = 50;
constexpr uint8_t kGameOverX = 44, kGameOverY = 40;
constexpr uint16_t kResumeSchedule = 240;  // 4 seconds of the schedule after a lost life

void Park(video::Sprite& s) {
    s.x = s.oldX = ParkedFruitX;
    s.y = s.oldY = ParkedFruitY;
    s.tile = AbsentFruitTile;
}

const video::Font& TextFont() { return *shell::GameFont; }

}  // namespace

// The window is three positions wide on each axis, so figures closing at 2 pixels a cycle cannot
// step over it: a gap of 3 becomes 1, a gap of 2 becomes 0.
bool Touching(const video::Sprite& a, const video::Sprite& b) {
    const int16_t dx = static_cast<int16_t>(a.x - b.x), dy = static_cast<int16_t>(a.y - b.y);
    return dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
}

void CreateBonus() {
    Bonus.TimeLeft = 0;
    Bonus.sprite = video::AddSprite(kCreatedX, kCreatedY, AbsentFruitTile, kFruitTileSize);
    Park(*Bonus.sprite);
}

void ShowFruit() {
    video::Sprite& s = *Bonus.sprite;
    s.tile = CurrentLevelRow().FruitTile;
    s.x = FruitX;
    s.y = FruitY;
    // The time is drawn in 120 Hz steps but counted in cycles, hence the division: PhaseCount 6
    // gives 180 to 199 cycles. PhaseCount must not be 0.
    Bonus.TimeLeft = static_cast<int16_t>(static_cast<uint16_t>(kFruitSteps + Random(kFruitSpread)) / PhaseCount);
}

void HideFruit() {
    video::Sprite& s = *Bonus.sprite;
    // Erase while s still holds the fruit's place; Park overwrites it.
    video::RestoreBlock(static_cast<uint8_t>(s.x), static_cast<uint8_t>(s.y));
    s.showArea(static_cast<uint8_t>(s.x), static_cast<uint8_t>(s.y));
    Park(s);
    Bonus.TimeLeft = 0;
}

void FruitTick() {
    if (Bonus.TimeLeft > 0) {
        --Bonus.TimeLeft;
    } else if (Bonus.sprite->tile != AbsentFruitTile) {
        // Reached one call after the count got to 0; in between the fruit is still out, but
        // CheckCollisions no longer accepts it.
        HideFruit();
    }
}

void ShowPoints(int16_t x, int16_t y, uint16_t points) {
    AddScore(points);
    const int16_t left = static_cast<int16_t>(x - (points > 999 ? 4 : 2));
    const int16_t right = static_cast<int16_t>(x + 12);
    video::Font& font = *shell::GameFont;
    // AddScore leaves the font in transparent mode, so mode 0 has to be set after it.
    video::SetTextMode(font, 0);
    video::DrawText(font, static_cast<uint8_t>(left), static_cast<uint8_t>(y), support::DecimalText(points, 0),
                    kPointsColour);
    video::SetTextMode(font, video::kTransparentText);
    EatBonusSound();
    // Blocks 8 pixels wide at steps of 6 leave no gap: 200 points at x 40 show blocks at 38, 44
    // and 50.
    for (int16_t bx = left; bx <= right; bx = static_cast<int16_t>(bx + 6))
        video::ShowBlock8x8(static_cast<uint8_t>(bx), static_cast<uint8_t>(y));
}

void DeathSequence() {
    if (SoundOn) SilenceSound();
    video::HideSprites();
    video::Sprite& s = *Player.sprite;
    const auto px = static_cast<uint8_t>(s.x), py = static_cast<uint8_t>(s.y);
    // The pictures advance every 24 steps on the MIDI devices, every 21 on
    // the others, and hold the last one.
    const uint16_t pace = sound::MidiClass ? 24 : 21;
    for (uint16_t i = 0; i < DeathSteps; ++i) {
        while (!support::TakeTicks(static_cast<int16_t>(support::StepTicks))) {
        }
        if (SoundOn) DeathSoundStep(i);
        uint16_t k = static_cast<uint16_t>(i / pace);
        // At pace 21, step 168 would give picture 8, so the cap holds 7; at pace 24 the last step,
        // 180, gives 7 by itself.
        if (k > LastDeathPicture) k = LastDeathPicture;
        video::RestoreBlock(px, py);
        s.drawTile(px, py, static_cast<uint8_t>(DeathTiles + k));
        s.showArea(px, py);
    }
    if (SoundOn) sound::SilenceAll();
    support::WaitSteps(45);
    video::RestoreBlock(px, py);
    s.showArea(px, py);
    if (Lives > 0) --Lives;
    DrawLives();
    if (Lives > 0) {
        ResetActors();
        ScheduleTimer = kResumeSchedule;
        video::DrawSprites();
        video::ShowSprites();
        video::UndrawSprites();
        video::DrawTextCentred(TextFont(), kReadyX, kReadyY, "READY!", kMessageColour);
        support::WaitSteps(120);
        EraseReady();
    } else {
        video::DrawTextCentred(TextFont(), kGameOverX, kGameOverY, "GAME OVER", kMessageColour);
        support::WaitSteps(240);
    }
}

void CheckCollisions() {
    const video::Sprite& player = *Player.sprite;
    if (Bonus.TimeLeft > 0 && Touching(player, *Bonus.sprite)) {
        HideFruit();
        ShowPoints(player.x, player.y, CurrentLevelRow().FruitScore);
    }
    // The Lives test ends the walk after the last death; with lives left it goes on, reading the
    // player's current position through the reference.
    for (Ghost* g = GhostList; g != nullptr && Lives > 0; g = g->Next) {
        if (!Touching(player, *g->sprite)) continue;
        switch (g->Mode) {
            case Frightened:
                ShowPoints(g->sprite->x, g->sprite->y, GhostPoints);
                // Doubled only after the points are shown, so from 200 four ghosts pay 200, 400,
                // 800 and 1600.
                GhostPoints = static_cast<uint16_t>(GhostPoints * 2);
                g->Mode = Eyes;
                break;
            case Scatter:
            case Chase: DeathSequence(); break;
            case Eyes: break;
        }
    }
}

}  // namespace game
