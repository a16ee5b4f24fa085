// SPDX-License-Identifier: MIT
#include "game/levels.h"

#include "game/ghosts.h"

namespace game {

void NextScheduleEntry() {
    const ScheduleEntry& entry = ModeSchedule[ScheduleRowFor(Level)][ScheduleIndex];
    ScheduleTimer = entry.duration;
    ScheduledMode = static_cast<GhostMode>(entry.mode);
    // A change between scatter and chase never turns a ghost around.
    for (Ghost* g = GhostList; g != nullptr; g = g->Next)
        if (!g->InHouse && g->Mode != Frightened && g->Mode != Eyes) g->Mode = ScheduledMode;
    if (ScheduleIndex < 7) ++ScheduleIndex;
}

}  // namespace game
