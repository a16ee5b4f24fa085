// SPDX-License-Identifier: MIT
// The 240 Hz tick and the pacing built on it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace support {

extern volatile int16_t TickCounter;
extern volatile int16_t ChainCountdown;
extern bool TimerHooked;
extern platform::Handler PreviousTickHandler;
extern platform::ExitProcedure PreviousExitProc;
extern uint16_t StepTicks;

// Puts every global of the support unit back to its start value.
void ResetSupport();

constexpr uint16_t kRunningDivisor = 4971;  // 1,193,182 / 4971 = 240.03 Hz
constexpr uint8_t kChainInterval = 13;
constexpr uint16_t kTimerBaseRate = 240;

void InitTimer();
void StartTimer();
void StopTimer();
void TimerTick();
void TimerExit();
uint16_t TicksForRate(uint16_t rate);
// Consumes n ticks if that many are pending.  When it answers false the
// processor halts until the next interrupt, so a polling loop never burns
// the host's CPU.
bool TakeTicks(int16_t n);
void WaitSteps(uint16_t n);

}  // namespace support
