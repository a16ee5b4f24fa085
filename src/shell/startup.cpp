#include "shell/startup.h"

#include "support/console.h"
#include "support/textview.h"
#include "support/timer.h"

namespace shell {

using platform::Text;
using support::ConsoleWrite;
using support::DecimalText;
using support::SwitchGiven;

support::DataBlock MapBlock;
support::DataBlock MapTilesBlock;
support::DataBlock SpritesBlock;

void WriteBanner() {
    ConsoleWrite("ZUBI ZUBI  Version 1.0\r\nA maze chase in sixteen colours\r\n\r\n");
}

void LoadAll() {
    ConsoleWrite("Loading Data\r\n");
    support::LoadDataFile(MapBlock, "MAP");
    support::LoadDataFile(MapTilesBlock, "MAPTILES");
    support::LoadDataFile(SpritesBlock, "SPRITES");

    ConsoleWrite("Initializing Sprites System\r\n");

    ConsoleWrite("\r\nStarting Timer");
    support::StartTimer();
    support::StepTicks = support::TicksForRate(120);

    ConsoleWrite(" - Complete\r\nStarting Sound");

    Text report(" - Complete\r\nDos Free:");
    report += DecimalText(static_cast<int32_t>(support::DosFreeBytes()), 0);
    report += "\r\nHeap Free:";
    report += DecimalText(static_cast<int32_t>(platform::MemAvail()), 0);
    report += "\r\nStack Free:";
    report += DecimalText(support::StackFreeBytes(), 0);
    report += "\r\n\r\nPress any key to continue";
    ConsoleWrite(report);
    if (SwitchGiven("/debug")) support::WaitKey();
}

void ReleaseAll() {
    ConsoleWrite("Halted: Graphics");
    ConsoleWrite(" Sound");
    support::StopTimer();
    ConsoleWrite(" Timer - Releasing Memory");
    support::FreeDataFile(SpritesBlock);
    support::FreeDataFile(MapTilesBlock);
    support::FreeDataFile(MapBlock);
    ConsoleWrite(" - Complete\r\n");
}

void Main() {
    support::InitTimer();
    WriteBanner();
    if (SwitchGiven("/?") || SwitchGiven("/help")) {
        support::ShowTextSection("help");
    } else {
        LoadAll();
        WriteBanner();
        ReleaseAll();
    }
    support::ShowTextSection("disclaimer");
    platform::Halt(0);
}

}  // namespace shell
