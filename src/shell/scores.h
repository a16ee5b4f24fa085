// SPDX-License-Identifier: MIT
// The high-score table: the five best scores with their initials, the score
// of the last game, and the file SCORES.DAT that keeps them between runs.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace shell {

struct ScoreEntry {
    int32_t score = 0;
    platform::Text initials;  // at most 3 characters
    uint8_t isDefault = 0;    // 1 while the entry still holds a built-in default
};

struct ScoreTable {
    ScoreEntry entries[5];  // best first
    int32_t lastScore = 0;
    platform::Text fileName;  // named by LoadScores, reused by SaveScores
};

constexpr uint8_t kInitialsMax = 3;
constexpr uint16_t kEntryBytes = 9;
constexpr uint16_t kEntriesBytes = 5 * kEntryBytes;      // 45
constexpr uint16_t kScoreFileBytes = kEntriesBytes + 4;  // 49

extern ScoreTable Scores;

// The five built-in entries and a last score of 0.
void SetDefaultScores(ScoreTable& table);
// Reads SCORES.DAT, or takes the defaults when it cannot be opened; sets
// HighScore.
void LoadScores(ScoreTable& table);
// Offers the score of the game just ended to the table; asks for initials
// when it places.
void InsertScore(ScoreTable& table);
// The initials dialog on the panel: at most 3 characters, upper case.
platform::Text EnterInitials();
// Writes the table back to SCORES.DAT.
void SaveScores(ScoreTable& table);

// The file image of the table and back (49 bytes, little-endian).
void EncodeScores(const ScoreTable& table, uint8_t* bytes);
void DecodeScores(ScoreTable& table, const uint8_t* bytes);
// Places the score in the table: moves the entries below down and answers
// the place (0 to 4), or 5 when the score does not place.
uint8_t PlaceScore(ScoreTable& table, int32_t score);

}  // namespace shell
