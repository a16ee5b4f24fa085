// SPDX-License-Identifier: MIT
#include "shell/scores.h"

#include "shell/title.h"
#include "support/assets.h"
#include "support/console.h"
#include "support/datafile.h"
#include "support/gamestate.h"
#include "support/timer.h"
#include "video/font.h"
#include "video/picture.h"

namespace shell {

using platform::Text;
using support::CheckFile;
using support::FileError;

ScoreTable Scores;

namespace {

constexpr char kDefaultInitials[] = "KESTREL_SYSTEMS";
constexpr int32_t kBestDefault = 80000;
constexpr uint16_t kShortRead = 100;
constexpr uint16_t kShortWrite = 101;

// The initials dialog on the panel.
constexpr uint8_t kEntryX = 43, kEntryY = 59, kEntryColour = 15;
constexpr uint8_t kClearLeft = 30, kClearTop = 59, kClearRight = 56, kClearBottom = 65, kPanelColour = 1;
constexpr uint8_t kFirstDialogText = 7, kDialogTexts = 5;
constexpr uint16_t kTypedPause = 30, kShownPause = 120;
constexpr uint8_t kCursorPeriod = 32, kCursorSwap = 16;

bool TakesInitial(uint8_t key) {
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == ' ';
}

void DrawEntry(const Text& text, const char* cursor) {
    Text line = text;
    line += cursor;
    video::DrawTextCentred(*GameFont, kEntryX, kEntryY, line, kEntryColour);
}

void ClearEntry() { video::FillRect(kClearLeft, kClearTop, kClearRight, kClearBottom, kPanelColour); }

void PutLong(uint8_t* p, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

int32_t GetLong(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | p[i];
    return static_cast<int32_t>(u);
}

// The new table is written to a file of its own beside the old one and
// replaces it in one step when it is complete, so a failed save never costs
// the scores already kept, and two games saving at once never meet in one
// file.  While it exists an exit procedure gives it up, so that no fatal
// stop on the way leaves it behind.
struct NewTable {
    Text name;
    uint16_t handle = 0;
    bool open = false;
    platform::ExitProcedure keptExit = nullptr;
};
NewTable Pending;

void DropNewTable() {
    if (Pending.open) platform::DosClose(Pending.handle);
    Pending.open = false;
    platform::DosDelete(Pending.name);
    platform::ExitProc = Pending.keptExit;
}

// Writes the 49 bytes and closes the file; every failure stops the program
// and names the table's file, the only one the player knows of.
void WriteTable(uint16_t handle, const uint8_t* bytes, const Text& fileName) {
    uint16_t done = 0;
    CheckFile(platform::DosWrite(handle, bytes, kEntriesBytes, done), "writing", fileName);
    if (done != kEntriesBytes) FileError(kShortWrite, "writing", fileName);
    CheckFile(platform::DosWrite(handle, bytes + kEntriesBytes, 4, done), "writing", fileName);
    if (done != 4) FileError(kShortWrite, "writing", fileName);
    CheckFile(platform::DosCommit(handle), "writing", fileName);
}

}  // namespace

void SetDefaultScores(ScoreTable& table) {
    int32_t score = kBestDefault;
    for (uint8_t i = 0; i < 5; ++i) {
        ScoreEntry& e = table.entries[i];
        e.score = score;
        e.initials = Text(std::string_view(kDefaultInitials + 3 * i, kInitialsMax));
        e.isDefault = 1;
        score /= 2;
    }
    table.lastScore = 0;
}

void EncodeScores(const ScoreTable& table, uint8_t* bytes) {
    for (uint8_t i = 0; i < 5; ++i) {
        const ScoreEntry& e = table.entries[i];
        uint8_t* p = bytes + i * kEntryBytes;
        PutLong(p, e.score);
        const uint8_t length = e.initials.size() < kInitialsMax ? e.initials.size() : kInitialsMax;
        p[4] = length;
        // The bytes beyond the length are whatever the text holds there.
        for (uint8_t k = 0; k < kInitialsMax; ++k) p[5 + k] = static_cast<uint8_t>(e.initials.chars[k]);
        p[8] = e.isDefault;
    }
    PutLong(bytes + kEntriesBytes, table.lastScore);
}

void DecodeScores(ScoreTable& table, const uint8_t* bytes) {
    for (uint8_t i = 0; i < 5; ++i) {
        ScoreEntry& e = table.entries[i];
        const uint8_t* p = bytes + i * kEntryBytes;
        e.score = GetLong(p);
        e.initials = Text();
        for (uint8_t k = 0; k < kInitialsMax; ++k) e.initials.chars[k] = static_cast<char>(p[5 + k]);
        // The file is not trusted beyond its three characters: a longer
        // length would read and draw what follows them.
        e.initials.length = p[4] < kInitialsMax ? p[4] : kInitialsMax;
        e.isDefault = p[8];
    }
    table.lastScore = GetLong(bytes + kEntriesBytes);
}

void LoadScores(ScoreTable& table) {
    table.fileName = "SCORES.DAT";
    uint16_t handle = 0;
    if (platform::DosOpen(table.fileName, platform::kOpenReadWrite, handle) != platform::kDosOk) {
        SetDefaultScores(table);
    } else {
        uint8_t bytes[kScoreFileBytes];
        uint16_t done = 0;
        CheckFile(platform::DosRead(handle, bytes, kEntriesBytes, done), "reading", table.fileName);
        if (done != kEntriesBytes) FileError(kShortRead, "reading", table.fileName);
        CheckFile(platform::DosRead(handle, bytes + kEntriesBytes, 4, done), "reading", table.fileName);
        if (done != 4) FileError(kShortRead, "reading", table.fileName);
        CheckFile(platform::DosClose(handle), "closing", table.fileName);
        DecodeScores(table, bytes);
    }
    game::HighScore = table.entries[0].score;
}

uint8_t PlaceScore(ScoreTable& table, int32_t score) {
    uint8_t place = 0;
    while (place < 5 && table.entries[place].score >= score) ++place;
    if (place == 5) return place;
    for (uint8_t i = 4; i > place; --i) table.entries[i] = table.entries[i - 1];
    table.entries[place].score = score;
    table.entries[place].isDefault = 0;
    return place;
}

Text EnterInitials() {
    Text text;
    support::TickCounter = 0;
    support::FlushKeys();
    uint8_t blink = 0;
    uint8_t lastKey = ' ';
    do {
        if (support::TakeTicks(static_cast<int16_t>(support::StepTicks))) {
            // The cursor changes between light blue and white.
            if (blink % kCursorPeriod == 0) DrawEntry(text, "\\9_");
            if (blink % kCursorPeriod == kCursorSwap) DrawEntry(text, "_");
            ++blink;
        }
        if (support::KeyPressed()) {
            lastKey = support::ReadKey();
            if (TakesInitial(lastKey)) {
                text += static_cast<char>(lastKey >= 'a' && lastKey <= 'z' ? lastKey - 32 : lastKey);
                video::WaitRetrace();
                ClearEntry();
                DrawEntry(text, "_");
                support::WaitSteps(kTypedPause);
            } else if (lastKey == 13) {
                lastKey = 27;
            }
        }
    } while (lastKey != 27 && text.size() < kInitialsMax);
    ClearEntry();
    DrawEntry(text, "");
    support::WaitSteps(kShownPause);
    support::FlushKeys();
    return text;
}

void InsertScore(ScoreTable& table) {
    table.lastScore = game::Score;
    const uint8_t place = PlaceScore(table, table.lastScore);
    if (place < 5) {
        DrawPanel();
        DrawScreenTexts(kFirstDialogText, kDialogTexts);
        table.entries[place].initials = EnterInitials();
    }
    game::HighScore = table.entries[0].score;
}

void SaveScores(ScoreTable& table) {
    uint8_t bytes[kScoreFileBytes];
    EncodeScores(table, bytes);
    uint16_t handle = 0;
    Pending.name = Text();
    if (platform::DosCreateUnique(Pending.name, handle) != platform::kDosOk) {
        // The directory takes no new file (it is read-only, or full): the
        // table's own file is rewritten in place.
        CheckFile(platform::DosCreate(table.fileName, handle), "creating", table.fileName);
        WriteTable(handle, bytes, table.fileName);
        CheckFile(platform::DosClose(handle), "closing", table.fileName);
        return;
    }
    Pending.handle = handle;
    Pending.open = true;
    Pending.keptExit = platform::ExitProc;
    platform::ExitProc = &DropNewTable;
    WriteTable(handle, bytes, table.fileName);
    Pending.open = false;
    CheckFile(platform::DosClose(handle), "closing", table.fileName);
    CheckFile(platform::DosRename(Pending.name, table.fileName), "writing", table.fileName);
    platform::ExitProc = Pending.keptExit;
}

}  // namespace shell
