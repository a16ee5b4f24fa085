#include "game/levels.h"

namespace game {

void NextScheduleEntry() {
    const ScheduleEntry& entry = ModeSchedule[ScheduleRowFor(Level)][ScheduleIndex];
    ScheduleTimer = entry.duration;
    ScheduledMode = static_cast<GhostMode>(entry.mode);
    if (ScheduleIndex < 7) ++ScheduleIndex;
}

}  // namespace game
