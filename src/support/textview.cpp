// SPDX-License-Identifier: MIT
#include "support/textview.h"

#include "support/console.h"
#include "support/datafile.h"

namespace support {

namespace {

const platform::Text kTextsName("TEXTS.DAT");
constexpr uint8_t kLineLength = 80;

// A DOS text file read through a small buffer: lines end at CR (a LF right
// after it is skipped, a LF alone is text), Ctrl-Z ends the file.
struct TextFile {
    uint16_t handle = 0;
    uint8_t buffer[128];
    uint16_t pos = 0;
    uint16_t count = 0;

    // The next byte without taking it; -1 at the end of the file.
    int Peek() {
        if (pos == count) {
            pos = 0;
            CheckFile(platform::DosRead(handle, buffer, sizeof buffer, count), "reading", kTextsName);
        }
        if (count == 0 || buffer[pos] == 26) return -1;
        return buffer[pos];
    }
    bool Eof() { return Peek() < 0; }

    // Reads one line, keeping its first 80 characters.
    platform::Text ReadLine() {
        platform::Text line;
        for (int c = Peek(); c >= 0; c = Peek()) {
            ++pos;
            if (c == '\r') {
                if (Peek() == '\n') ++pos;
                break;
            }
            if (line.size() < kLineLength) line += static_cast<char>(c);
        }
        return line;
    }
};

}  // namespace

void ShowTextSection(const platform::Text& name) {
    TextFile file;
    CheckFile(platform::DosOpen("TEXTS.DAT", platform::kOpenRead, file.handle), "opening", kTextsName);
    platform::Text marker("@");
    marker += LowerText(name);
    marker.Cut(20);

    bool found = false;
    while (!found) {
        const platform::Text line = file.ReadLine();
        if (file.Eof()) break;
        found = line == marker;
    }
    if (found) {
        bool ended = false;
        do {
            const platform::Text line = file.ReadLine();
            if (line == "@end") {
                ended = true;
            } else if (line == "****") {
                ConsoleWrite("Press any key to continue");
                WaitKey();
                platform::Text erase;
                for (int i = 0; i < 25; ++i) erase += "\b \b";
                ConsoleWrite(erase);
            } else {
                ConsoleWrite(line + "\r\n");
            }
        } while (!file.Eof() && !ended);
    }
    CheckFile(platform::DosClose(file.handle), "closing", kTextsName);
}

}  // namespace support
