// SPDX-License-Identifier: MIT
#include "support/timer.h"

namespace support {

// Speeds the PC timer up to about 240 interrupts a second and paces waiting loops by counting
// them. TimerTick adds to TickCounter, TakeTicks and WaitSteps use the ticks up, and one tick in
// 13 goes on to the earlier handler. InitTimer must run before StartTimer, because it saves the
// handler that TimerTick and StopTimer need.
volatile int16_t TickCounter = 0;
volatile int16_t ChainCountdown = 0;
bool TimerHooked = false;
platform::Handler PreviousTickHandler = nullptr;
platform::ExitProcedure PreviousExitProc = nullptr;
uint16_t StepTicks = 2;

void ResetSupport() {
    TickCounter = 0;
    ChainCountdown = 0;
    TimerHooked = false;
    PreviousTickHandler = nullptr;
    PreviousExitProc = nullptr;
    StepTicks = 2;
}

void InitTimer() {
    TickCounter = 0;
    PreviousTickHandler = platform::DosGetVector(0x1C);
    TimerHooked = false;
    PreviousExitProc = platform::ExitProc;
    platform::ExitProc = &TimerExit;
}

void StartTimer() {
    // Set before the vector is installed: from 0, the first tick would count to -1 and miss the
    // test for 0.
    ChainCountdown = kChainInterval;
    platform::DosSetVector(0x1C, &TimerTick);
    platform::Out8(0x43, 0x34);
    platform::Out8(0x40, kRunningDivisor & 0xFF);
    platform::Out8(0x40, kRunningDivisor >> 8);
    TimerHooked = true;
}

void StopTimer() {
    platform::Out8(0x43, 0x34);
    platform::Out8(0x40, 0xFF);
    platform::Out8(0x40, 0xFF);
    platform::DosSetVector(0x1C, PreviousTickHandler);
    TimerHooked = false;
}

void TimerTick() {
    TickCounter = static_cast<int16_t>(TickCounter + 1);
    ChainCountdown = static_cast<int16_t>(ChainCountdown - 1);
    // 240 / 13 is about 18.5 calls a second, near the usual 18.2 Hz.
    if (ChainCountdown == 0) {
        ChainCountdown = kChainInterval;
        platform::CallHandler(PreviousTickHandler);
    }
}

void TimerExit() {
    if (TimerHooked) StopTimer();
    platform::ExitProc = PreviousExitProc;
}

// The remainder is dropped: rate 70 gives 3 ticks. The rate must not be 0, and one above 240 gives
// 0 ticks.
uint16_t TicksForRate(uint16_t rate) { return static_cast<uint16_t>(kTimerBaseRate / rate); }

bool TakeTicks(int16_t n) {
    // The interrupt is delivered only at entries into the platform layer, so
    // the read and the write below cannot lose a tick between them.
    if (TickCounter < n) {
        // Nothing can be granted before the missing ticks have come.
        platform::IdleFor(static_cast<int16_t>(n - TickCounter));
        return false;
    }
    TickCounter = static_cast<int16_t>(TickCounter - n);
    return true;
}

void WaitSteps(uint16_t n) {
    // Ticks from before the call do not count: with StepTicks at 2, five steps take ten fresh
    // ticks.
    TickCounter = 0;
    do {
        if (TakeTicks(static_cast<int16_t>(StepTicks))) --n;
    } while (n != 0);
}

}  // namespace support
