// SPDX-License-Identifier: MIT
#include "game/playloop.h"

#include "game/bonus.h"
#include "game/ghosts.h"
#include "game/levels.h"
#include "game/maze.h"
#include "game/player.h"
#include "game/playsound.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "support/assets.h"
#include "support/console.h"
#include "support/gamestate.h"
#include "support/timer.h"
#include "video/font.h"
#include "video/mode.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace game {

// Plays a game as two nested loops: PlayGame goes from level to level while Lives is above zero,
// and CycleLoop turns timer ticks into steps, each doing one phase of work, then the timers and
// the sound. Both loops stop on the shared counters Lives and DotsLeft, which the calls made from
// the phases must bring down. PlayGame sets the level's counters and PhaseCount before it enters
// CycleLoop. The pointers in Shell must be filled in before a game starts, since they are called
// without a null test.
ShellCalls Shell;

void ResetGame() {
    Score = 0;
    HighScore = 0;
    Lives = 0;
    Level = 0;
    TableLevel = 0;
    DotsLeft = 0;
    // Zero is no usable cycle length: CycleLoop divides by PhaseCount, so PlayGame loads the
    // level's own count before the loop runs.
    PhaseCount = 0;
    ScheduleIndex = 0;
    ScheduleTimer = 0;
    ScheduledMode = Scatter;
    FrightTimer = 0;
    GhostPoints = 200;
    DotIdleTimer = 0;
    BlinkCounter = 0;
    FrightenedCount = 0;
    SoundOn = false;
    JoystickOn = false;
    DiagonalDirection = NoDirection;
    SirenPhase = 0;
    HeldNote = 0;
    EatSoundCount = 0;
    ExtraLifeCount = 0;
    // Null is a state the play code allows for: PhaseWork and StepTimers test these pointers
    // before they use them.
    GhostList = Ghost2 = Ghost3 = nullptr;
    RandSeed = 0;
    for (CellCode& c : MazeGrid) c = {};
    Player = {};
    Bonus = {};
}

namespace {

constexpr uint8_t kReadyX = 43, kReadyY = 50, kReadyColour = 14;
constexpr uint8_t kLabelColour = 7, kScoreColour = 3;
constexpr uint8_t kIconsRightX = 78, kIconsY = 94;
constexpr uint16_t kMaxIcons = 9;
constexpr uint8_t kMazeRowsShown = 93;   // picture rows 0 to 92
constexpr uint8_t kMazeCellsShown = 43;  // pixels 0 to 85
constexpr uint16_t kWhitenFirst = 1, kWhitenLast = 7520;

// A 4-bit colour of the flash: 1 and 5 become 7, 9 and 13 become 15.
constexpr uint8_t Whiten(uint8_t colour) { return (colour & 3) == 1 ? (colour | 7) : colour; }

// Work of one step of the cycle, by phase.
void PhaseWork(uint16_t phase) {
    // The order matters: the sprites are drawn, shown and undrawn in phases 0 to 2, and the
    // figures move in phase 3, when their old pictures are already off the scene.
    switch (phase) {
        case 0:
            BlinkPellets();
            video::DrawSprites();
            break;
        case 1:
            video::ShowSprites();
            input::ReadJoystickDirection();
            break;
        case 2: video::UndrawSprites(); break;
        case 3:
            PlayerStep();
            // Cleared just before the ghosts step, so that the siren, which reads it on later even
            // phases, sees what this phase's work has left in it.
            FrightenedCount = 0;
            if (GhostList != nullptr) GhostStep(*GhostList);
            if (Lives > 0) CheckCollisions();
            FruitTick();
            break;
        default: break;  // idle phases of the slower levels
    }
}

// Runs the level until its dots or the lives are gone.
void CycleLoop() {
    // One short of the count, so that the first increment wraps: with PhaseCount 4, phase starts
    // at 3 and (3 + 1) % 4 gives 0.
    uint16_t phase = static_cast<uint16_t>(PhaseCount - 1);  // the first step is phase 0
    uint16_t stepCount = 0;
    do {
        if (support::TakeTicks(static_cast<int16_t>(support::StepTicks))) {
            phase = static_cast<uint16_t>((phase + 1) % PhaseCount);
            PhaseWork(phase);
            ++stepCount;
            StepTimers(stepCount);
            if (SoundOn) UpdatePlaySound(phase);
        }
        // Polled on every pass, not just on granted steps, so a key is noticed while the loop
        // waits for ticks.
        input::PollPlayKeys();
    } while (Lives > 0 && DotsLeft > 0);
}

// The cleared maze flashes between its own colours and white, three times.
void LevelComplete() {
    // The waits add up to 90 + 3 * 60 + 60 = 330 steps, 2.75 seconds at 120 steps a second.
    support::WaitSteps(90);
    video::HideSprites();
    video::FillRect(33, 38, 52, 49, 0);
    WhitenScene();
    video::SetNormalRoles();
    for (int i = 0; i < 3; ++i) {
        support::WaitSteps(30);
        ShowMazeArea();
        support::WaitSteps(30);
        video::SetSwappedRoles();
        ShowMazeArea();
        // Back to the normal roles before the next round and before the function returns, so later
        // drawing goes to the usual buffers.
        video::SetNormalRoles();
    }
    support::WaitSteps(60);
}

}  // namespace

void ResetActors() {
    ResetGhosts();
    ResetPlayer();
    HideFruit();
}

void EraseReady() {
    for (uint8_t x = 32; x <= 50; x = static_cast<uint8_t>(x + 6)) video::ShowBlock8x8(x, kReadyY);
}

void WhitenScene() {
    uint8_t* scene = video::Buffer2;
    for (uint16_t i = kWhitenFirst; i <= kWhitenLast; ++i) {
        const uint8_t b = scene[i];
        // A byte holds two pixels, so each half is whitened on its own: 0x19 becomes 0x7F, while
        // 0x2E stays as it is.
        scene[i] = static_cast<uint8_t>(Whiten(b & 0x0F) | (Whiten(b >> 4) << 4));
    }
}

void ShowMazeArea() {
    // A text cell is a character byte followed by its attribute byte. The + 1 below writes the
    // attributes alone and leaves the characters standing.
    uint8_t* screen = platform::TextPage();
    for (uint16_t y = 0; y < kMazeRowsShown; ++y)
        for (uint16_t c = 0; c < kMazeCellsShown; ++c)
            screen[y * video::kScreenRowBytes + 2 * c + 1] = video::Scene[y * video::kCellColumns + c];
}

void BlinkPellets() {
    // Work is done on two of the six counts only. From PlayGame's start value 0, the third call
    // redraws the pellets and the sixth clears them; the grid test keeps eaten ones from coming
    // back.
    BlinkCounter = static_cast<uint16_t>((BlinkCounter + 1) % BlinkCycles);
    if (BlinkCounter == 0) {
        for (const PelletEntry& p : PelletTable)
            if (GridAt(p.column, p.row) == PelletCell) video::ClearBackgroundBlock(p.x, p.y);
    } else if (BlinkCounter == 3) {
        // The Scene-drawing tile operation draws into the Background under the
        // swapped roles.
        video::SetSwappedRoles();
        video::TileSheet = &shell::MapTilesBlock;
        for (const PelletEntry& p : PelletTable)
            if (GridAt(p.column, p.row) == PelletCell) video::DrawTile3(p.x, p.y, PelletCell);
        // The sheet and the roles are both put back, as the sprite drawing that follows in phase 0
        // depends on them.
        video::TileSheet = &shell::SpritesBlock;
        video::SetNormalRoles();
    }
}

void DrawLevelIcons() {
    uint8_t x = kIconsRightX;
    // At level 12 first is 3, so the icons of levels 12 down to 4 are drawn, from x 78 leftwards
    // to x 30.
    const uint16_t first = Level > kMaxIcons ? static_cast<uint16_t>(Level - kMaxIcons) : 0;
    for (uint16_t i = Level; i > first; --i) {
        video::PutTile5(x, kIconsY, LevelRowFor(i).FruitTile);
        x = static_cast<uint8_t>(x - 6);
    }
}

void StepTimers(uint16_t stepCount) {
    // The release timer: 121 steps without eating free the waiting ghosts 2
    // and 3 by one count each.
    if (DotIdleTimer < DotIdleLimit) {
        ++DotIdleTimer;
    } else {
        DotIdleTimer = 0;
        for (Ghost* g : {Ghost2, Ghost3})
            if (g != nullptr && g->HouseWait > 0) --g->HouseWait;
    }
    // The test before the decrement keeps the unsigned timer resting at 0 instead of wrapping.
    if (FrightTimer > 0 && --FrightTimer == 0) GhostPoints = 200;
    // The schedule counts every second step.
    if (stepCount % 2 == 0 && ScheduleTimer > 0 && --ScheduleTimer == 0) NextScheduleEntry();
}

void SetUpLevelScreen() {
    ResetActors();
    DecodeMap();
    DrawMaze();
    video::Font& font = *shell::GameFont;
    video::DrawText(font, 104, 12, "HIGH SCORE", kLabelColour);
    video::DrawText(font, 104, 30, "YOUR SCORE", kLabelColour);
    video::SetTextMode(font, 0);
    video::DrawText(font, 108, 36, support::ScoreText(static_cast<uint32_t>(Score)), kScoreColour);
    video::DrawText(font, 108, 18, support::ScoreText(static_cast<uint32_t>(HighScore)), kScoreColour);
    video::SetTextMode(font, video::kTransparentText);
    DrawLevelIcons();
    DrawLives();
    Shell.drawSoundIndicator();
    // One round outside CycleLoop puts the figures on the screen while READY! stands, and leaves
    // them undrawn, as phase 0 expects.
    video::DrawSprites();
    video::ShowSprites();
    video::UndrawSprites();
}

void PlayGame() {
    EatSoundCount = 0;
    SirenPhase = 0;
    HeldNote = 0;
    Score = 0;
    Level = 0;
    Lives = 3;
    bool firstLevelTune = true;
    do {
        input::ReadJoystickDirection();
        // Refilled for each level; left at 0, it would end CycleLoop after a single pass.
        DotsLeft = EdibleCells;
        ++Level;
        TableLevel = TableLevelFor(Level);
        SetUpLevelScreen();
        HideFruit();
        video::DrawTextCentred(*shell::GameFont, kReadyX, kReadyY, "READY!", kReadyColour);
        if (firstLevelTune && SoundOn) {
            // The tune opens the first level that starts with the sound on.
            firstLevelTune = false;
            input::WaitForStart();
            support::WaitSteps(30);
        } else {
            support::WaitSteps(120);
        }
        EraseReady();

        PhaseCount = CurrentLevelRow().PhaseCount;
        DotIdleTimer = 0;
        FrightenedCount = 0;
        ScheduleIndex = 0;
        NextScheduleEntry();
        BlinkCounter = 0;
        ExtraLifeCount = 0;
        GhostPoints = 200;
        // Cleared last, so the time spent on the screen and on READY! does not count as steps
        // already due.
        support::TickCounter = 0;
        CycleLoop();

        if (SoundOn) SilenceSound();
        // Tested apart from Lives: if the last dot and the last life go together, the maze still
        // flashes before the game ends.
        if (DotsLeft == 0) LevelComplete();
        video::CopyBackgroundToScene();
        video::HideSprites();
    } while (Lives > 0);
    Shell.insertScore();
}

}  // namespace game
