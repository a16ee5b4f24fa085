// SPDX-License-Identifier: MIT
// Console, keyboard and text utilities.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace support {

using platform::Text;

// Declares console output, keyboard input, number formatting and letter-case helpers, plus the
// command-line switch test with which the video start-up looks for "/safe".
void ConsoleWrite(const Text& text);
bool KeyPressed();
uint8_t ReadKey();
void FlushKeys();
uint8_t WaitKey();
Text ScoreText(uint32_t value);
Text DecimalText(int32_t value, uint8_t width);
Text HexText(uint16_t value);
Text UpperText(const Text& text);
Text LowerText(const Text& text);
bool SwitchGiven(const Text& name);

}  // namespace support
