// SPDX-License-Identifier: MIT
#include "game/ghosts.h"

#include "game/levels.h"
#include "game/maze.h"
#include "game/player.h"
#include "video/picture.h"
#include "video/sprites.h"

namespace game {

// Moves the ghosts through the maze and picks their pictures. GhostStep, called on the head,
// handles one ghost and then calls itself for the next. Inside the house HouseStep moves the
// ghost; outside, SteerGhost yields a vector, DecideHeading turns it into a heading at cell
// centres, and GhostStep makes the move. CreateGhosts must build the list before ResetGhosts fills
// in positions and modes, and the player's sprite must exist before a ghost is steered by it.
Ghost* GhostList = nullptr;
Ghost* Ghost2 = nullptr;
Ghost* Ghost3 = nullptr;
uint32_t RandSeed = 0;

namespace {

constexpr uint32_t kRandomFactor = 134775813;
constexpr uint8_t kGhostTileSize = 5;
constexpr int32_t kElusiveRadiusSquared = 42;  // a distance below 7 when rounded
constexpr int16_t kHunterLead = 12;
constexpr int16_t kSchizoLead = 6;
constexpr uint16_t kFlashBit = 64;

// One pixel (or `by`) along a direction.
constexpr int16_t kStepX[4] = {0, 1, 0, -1};
constexpr int16_t kStepY[4] = {-1, 0, 1, 0};

int16_t Abs(int16_t v) { return v < 0 ? static_cast<int16_t>(-v) : v; }

bool OpenToward(int16_t column, int16_t row, Direction d) {
    return CellOpen(static_cast<int16_t>(column + kStepX[d]), static_cast<int16_t>(row + kStepY[d]));
}

void Move(video::Sprite& s, Direction d, int16_t by) {
    s.x = static_cast<int16_t>(s.x + kStepX[d] * by);
    s.y = static_cast<int16_t>(s.y + kStepY[d] * by);
}

// A point `lead` pixels ahead of the player; heading up it lies up and left.
void AheadOfPlayer(int16_t lead, int16_t& tx, int16_t& ty) {
    tx = Player.sprite->x;
    ty = Player.sprite->y;
    switch (Player.Heading) {
        case Up:
            tx = static_cast<int16_t>(tx - lead);
            ty = static_cast<int16_t>(ty - lead);
            break;
        case Right: tx = static_cast<int16_t>(tx + lead); break;
        case Down: ty = static_cast<int16_t>(ty + lead); break;
        default: tx = static_cast<int16_t>(tx - lead); break;
    }
}

// Ghost 0 aims at the player, ghost 1 at a point 12 pixels ahead. Ghost 3 aims at the player from
// afar but at its corner when near: offsets (6, 2) give 40, which is near, and (6, 3) give 45,
// which is not.
void ChaseTarget(const Ghost& g, int16_t& tx, int16_t& ty) {
    const int16_t px = Player.sprite->x, py = Player.sprite->y;
    switch (g.Index) {
        case 1: AheadOfPlayer(kHunterLead, tx, ty); break;
        case 2: {
            int16_t ax = 0, ay = 0;
            AheadOfPlayer(kSchizoLead, ax, ay);
            // Midway between the point ahead and ghost 0, which has already moved in this cycle
            // because the list is stepped from its head.
            tx = static_cast<int16_t>((ax + GhostList->sprite->x) / 2);
            ty = static_cast<int16_t>((ay + GhostList->sprite->y) / 2);
            break;
        }
        case 3: {
            const int32_t ex = px - g.sprite->x, ey = py - g.sprite->y;
            const bool near = ex * ex + ey * ey <= kElusiveRadiusSquared;
            tx = near ? g.ScatterX : px;
            ty = near ? g.ScatterY : py;
            break;
        }
        default:
            tx = px;
            ty = py;
            break;
    }
}

}  // namespace

uint16_t Random(uint16_t n) {
    RandSeed = RandSeed * kRandomFactor + 1;
    // The top 32 bits of the 64-bit product scale the seed to the range: a seed of 2147483648 with
    // n 10 gives 5. With n 0 the result is 0, yet the seed still advances.
    return static_cast<uint16_t>((static_cast<uint64_t>(RandSeed) * n) >> 32);
}

void CreateGhosts() {
    Ghost* last = nullptr;
    for (uint16_t i = 0; i < 4; ++i) {
        Ghost* g = platform::New<Ghost>();
        g->Index = i;
        g->sprite = video::AddSprite(0, 0, 0, kGhostTileSize);
        if (last == nullptr) GhostList = g;
        else last->Next = g;
        // Appending at the tail keeps list order equal to Index; the Ghost2 and Ghost3 links below
        // and the chase rule that reads the head as ghost 0 depend on it.
        last = g;
    }
    Ghost2 = GhostList->Next->Next;
    Ghost3 = Ghost2->Next;
}

void ResetGhosts() {
    for (Ghost* g = GhostList; g != nullptr; g = g->Next) {
        const GhostRow& row = GhostTable[g->Index];
        g->FrameBase = static_cast<uint16_t>(8 * g->Index);
        g->AnimStep = 0;
        g->SlowToggle = false;
        g->Heading = row.StartHeading;
        g->ScatterX = row.ScatterX;
        g->ScatterY = row.ScatterY;
        g->sprite->x = g->sprite->oldX = row.StartX;
        g->sprite->y = g->sprite->oldY = row.StartY;
        g->Mode = Scatter;
        // Ghost 2 starts heading Down, so its tile is 16 + 2 * 2 = 20.
        g->sprite->tile = static_cast<uint16_t>(g->FrameBase + 2 * g->Heading);
        switch (g->Index) {
            case 2: g->HouseWait = Level == 1 ? FirstLevelWait2 : 0; break;
            case 3: g->HouseWait = Level == 1 ? FirstLevelWait3 : LaterLevelWait3; break;
            default: g->HouseWait = 0; break;
        }
    }
}

void DisposeGhosts() {
    // Each record goes after the records behind it.
    struct Walk {
        static void Free(Ghost* g) {
            if (g == nullptr) return;
            Free(g->Next);
            platform::Dispose(g);
        }
    };
    Walk::Free(GhostList);
    // Cleared so that no later walk of the list follows a freed record.
    GhostList = Ghost2 = Ghost3 = nullptr;
}

Steering SteerGhost(Ghost& g) {
    Steering s;
    const int16_t x = g.sprite->x, y = g.sprite->y;
    int16_t tx = x, ty = y;
    switch (g.Mode) {
        case Scatter:
            tx = g.ScatterX;
            ty = g.ScatterY;
            break;
        case Chase: ChaseTarget(g, tx, ty); break;
        case Frightened:
            // Away from the player: the vector from the player to the ghost,
            // kept for this step even when the fright ends now.
            s.dx = static_cast<int16_t>(x - Player.sprite->x);
            s.dy = static_cast<int16_t>(y - Player.sprite->y);
            // Fright is kept in 120 Hz steps, so each cycle takes off PhaseCount of them: 1320 at
            // 6 a cycle lasts 220 cycles. A FrightTime of 0 ends here on the first step.
            g.FrightLeft = static_cast<int16_t>(g.FrightLeft - static_cast<int16_t>(PhaseCount));
            if (g.FrightLeft <= 0) g.Mode = ScheduledMode;
            return s;
        case Eyes:
            // DoorX is not a cell centre. Eyes leave a centre by 2 pixels, so they reach the door
            // at 41 coming from 39 and at 40 coming from 42; both must count.
            if ((x == DoorX || x == DoorX + 1) && y >= 31 && y <= 43) {
                g.Heading = Down;
                s.ignoreWalls = true;
                return s;
            }
            tx = DoorFrontX;
            ty = DoorFrontY;
            s.speed = 2;
            break;
    }
    s.dx = static_cast<int16_t>(tx - x);
    s.dy = static_cast<int16_t>(ty - y);
    return s;
}

// Returns the current heading or a right-angle turn, so a ghost never reverses here. The side the
// vector points to is tried first. Heading Left with dx -20, dy 5 and the way ahead open, r 4
// keeps Left, while r 9 tries Down first.
Direction DecideHeading(Direction heading, int16_t x, int16_t y, int16_t dx, int16_t dy, uint16_t r) {
    const int16_t column = ColumnOf(x), row = RowOf(y);
    const int16_t adx = Abs(dx), ady = Abs(dy);
    const bool aheadOpen = OpenToward(column, row, heading);
    if (IsVertical(heading)) {
        if (OffsetY(y) != 0) return heading;
        // Beside the house box a ghost is made to turn off, 8 times in 10.
        const bool t = r > 1 && (x == 27 || x == 54) && y >= 27 && y <= 55;
        if (adx <= ady && aheadOpen && dy <= 0 && !t && r <= 8) return heading;
        if (dx > 0) {
            if (OpenToward(column, row, Right)) return Right;
            if (OpenToward(column, row, Left) && (!aheadOpen || (t && x == 54))) return Left;
        } else {
            if (OpenToward(column, row, Left)) return Left;
            if (OpenToward(column, row, Right) && (!aheadOpen || (t && x == 27))) return Right;
        }
        return heading;
    }
    if (OffsetX(x) != 0) return heading;
    // In front of the house and on the player's start row upward turns are
    // refused between the house's columns, 8 times in 10.
    const bool upAllowed = !(r > 1 && x >= 28 && x <= 53 && (y == 32 || y == 68));
    if (ady <= adx && aheadOpen && dx <= 0 && r <= 8) return heading;
    if (dy > 0) {
        if (OpenToward(column, row, Down)) return Down;
        if (OpenToward(column, row, Up) && !aheadOpen && upAllowed) return Up;
    } else {
        if (OpenToward(column, row, Up) && upAllowed) return Up;
        if (OpenToward(column, row, Down) && !aheadOpen) return Down;
    }
    // The way ahead may be closed here; GhostStep tests it again and then leaves the ghost
    // standing.
    return heading;
}

void HouseStep(Ghost& g) {
    video::Sprite& s = *g.sprite;
    // Eyes sink to the bottom before anything else and become Scatter there; from the next step
    // the ghost waits or leaves like the others.
    if (g.Mode == Eyes && s.y < HouseBottom) {
        ++s.y;
        if (s.y == HouseBottom) g.Mode = Scatter;
        return;
    }
    if (g.HouseWait > 0) {
        // Waiting: bob between the top and the bottom, swinging at each end.
        if (s.y == HouseTop) {
            g.Heading = Down;
            ++s.x;
        } else if (s.y == HouseBottom) {
            g.Heading = Up;
            --s.x;
        }
    } else {
        // Line up with the door column first, then rise; above HouseTop InsideHouse fails and
        // normal steering takes over.
        g.Heading = s.x < DoorX ? Right : (s.x > DoorX ? Left : Up);
    }
    Move(s, g.Heading, 1);
}

uint16_t GhostTile(const Ghost& g) {
    uint16_t tile = static_cast<uint16_t>(2 * g.Heading + g.AnimStep / 4);
    switch (g.Mode) {
        case Eyes: return static_cast<uint16_t>(tile + EyesTiles);
        case Frightened: {
            // The bit flips every 64 steps: with a blink time of 600, the ghost flashes from 575
            // down to 512 and looks plain from 511 to 448.
            const bool flash = g.FrightLeft < static_cast<int32_t>(CurrentLevelRow().FrightBlinkTime) &&
                               (g.FrightLeft & kFlashBit) == 0;
            return static_cast<uint16_t>(tile + (flash ? FlashingTiles : FrightenedTiles));
        }
        default: return static_cast<uint16_t>(tile + g.FrameBase);
    }
}

void GhostStep(Ghost& g) {
    // Drawn even when the house branch ignores it, so each ghost uses one random number per step.
    const uint16_t r = Random(10);
    g.SlowToggle = !g.SlowToggle;
    video::Sprite& s = *g.sprite;
    // Taken before the move; EatDot, FrightenGhosts and NextScheduleEntry read this stored value
    // later.
    g.InHouse = InsideHouse(s.x, s.y);
    if (g.InHouse) {
        HouseStep(g);
    } else {
        // The tunnel: out at one end, in at the other.
        if (g.Heading == Left && s.x == TunnelLeftX && s.y == TunnelY) {
            video::FillRect(0, 41, 4, 45, 0);
            s.x = s.oldX = TunnelRightX;
        } else if (g.Heading == Right && s.x == TunnelRightX && s.y == TunnelY) {
            video::FillRect(81, 41, 85, 45, 0);
            s.x = s.oldX = TunnelLeftX;
        }
        const Steering steer = SteerGhost(g);
        if (!steer.ignoreWalls) g.Heading = DecideHeading(g.Heading, s.x, s.y, steer.dx, steer.dy, r);

        const bool slowZone = s.y == TunnelY && (s.x < TunnelSlowLeft || s.x > TunnelSlowRight);
        const bool slowed = (g.Mode == Frightened || slowZone) && g.SlowToggle;
        if (!slowed) {
            const int16_t offset = IsVertical(g.Heading) ? OffsetY(s.y) : OffsetX(s.x);
            // Between centres no wall test is needed, and the step is 1 pixel whatever the speed.
            // Eyes thus cross a 3-pixel cell in two moves, 2 and then 1, and land on the next
            // centre.
            if (offset != 0) {
                Move(s, g.Heading, 1);
            } else if (OpenToward(ColumnOf(s.x), RowOf(s.y), g.Heading) || (g.Heading == Down && steer.ignoreWalls)) {
                Move(s, g.Heading, steer.speed);
            }
        }
    }
    // Chosen after steering and moving, so a fright that ended in this step already shows the new
    // mode's picture.
    s.tile = GhostTile(g);
    // Adds up over the list and is not cleared here.
    if (g.Mode == Frightened) ++FrightenedCount;
    g.AnimStep = static_cast<uint16_t>((g.AnimStep + 1) % 8);
    if (g.Next != nullptr) GhostStep(*g.Next);
}

}  // namespace game
