// SPDX-License-Identifier: MIT
#include "datagen/theme.h"

#include <algorithm>
#include <cctype>

namespace datagen {

namespace {

// "C4" -> 60, "F#3" -> 54, "Bb5" -> 82; -1 when the word is no note name.
int NoteNumber(const std::string& name) {
  // Semitones above C, indexed by letter minus 'A', which is why A comes first. Octaves change at
  // C, so A2 is 9 + 12 * 3 = 45.
  static constexpr int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
  int note = kSteps[name[0] - 'A'];
  std::size_t i = 1;
  // The accidental shifts the number without wrapping the octave: Cb4 is 59, the same as B3, and
  // B#4 is 72, the same as C5.
  if (name[i] == '#') {
    ++note;
    ++i;
  } else if (name[i] == 'b') {
    --note;
    ++i;
  }
  if (i >= name.size()) return -1;
  int octave = 0;
  bool negative = name[i] == '-';
  if (negative) ++i;
  // Exactly one octave digit must end the word, so "C10" is refused. The lowest name is C-1, note
  // 0; Cb-1 comes out as -1 and is refused like a misspelt name.
  if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
  octave = (name[i] - '0') * (negative ? -1 : 1);
  return note + 12 * (octave + 1);
}

}  // namespace

// Reads word by word, with open and ended as its state. Events go to the open track until its
// "end", and may spread over several lines. A tempo line is accepted anywhere, even between a
// track's events, and a later one replaces an earlier one.
Theme ParseTheme(const Source& source) {
  Theme theme;
  theme.sourceName = source.name;
  ThemeTrack* open = nullptr;  // the track whose events are being read
  bool ended = true;
  // Runs when the next track header appears and once more after the last line, so a track without
  // "end" is caught in both places.
  auto closeTrack = [&](std::size_t lineIndex) {
    if (open != nullptr && !ended) {
      Fail(source, lineIndex,
           "track '" + open->name + "' (line " + std::to_string(open->line + 1) + ") has no end event");
    }
  };
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    std::vector<std::string> words = SplitWords(StripComment(source.lines[i]));
    if (words.empty()) continue;
    if (words[0] == "tempo") {
      if (words.size() != 2) Fail(source, i, "expected: tempo T");
      theme.tempo = ParseInt(source, i, words[1], 1, 255);
      continue;
    }
    if (words[0] == "track") {
      closeTrack(i);
      if (words.size() != 6 || words[2] != "channel" || words[4] != "instrument") {
        Fail(source, i, "expected: track NAME channel C instrument I");
      }
      ThemeTrack track;
      track.name = words[1];
      track.line = i;
      track.channel = ParseInt(source, i, words[3], 0, 15);
      track.instrument = ParseInt(source, i, words[5], 0, 255);
      theme.tracks.push_back(track);
      // push_back may move the tracks in memory, so the pointer is taken again after each one; a
      // pointer kept from before would dangle.
      open = &theme.tracks.back();
      ended = false;
      continue;
    }
    if (open == nullptr) Fail(source, i, "events before the first track");
    for (const std::string& word : words) {
      // Comes before the tests for the kinds of event, so even a bar line after "end" is refused.
      if (ended) Fail(source, i, "track '" + open->name + "' has events after its end");
      if (word == "|") continue;
      if (word == "end") {
        // The first byte tells the events apart: 0x00 is the end, 0x01 to 0x3F a rest, 0x40 to
        // 0x7F a note followed by its number, and 0x80 to 0x8F a volume.
        open->events.push_back(0x00);
        ended = true;
        continue;
      }
      if (word[0] == 'v' && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1]))) {
        open->events.push_back(static_cast<std::uint8_t>(0x80 | ParseInt(source, i, word.substr(1), 0, 15)));
        continue;
      }
      std::size_t slash = word.find('/');
      if (slash == std::string::npos) Fail(source, i, "'" + word + "' is no event (NOTE/ROWS, r/ROWS, vN, end)");
      std::string name = word.substr(0, slash);
      int rows = ParseInt(source, i, word.substr(slash + 1), 0, 10000);
      if (name == "r") {
        // A rest of zero rows would be stored as 0x00, which is the end event.
        if (rows == 0) Fail(source, i, "a rest lasts at least one row");
        open->rows += rows;
        // A rest byte holds at most 63 rows, so longer rests are split: r/130 becomes 63, 63 and
        // 4.
        for (int left = rows; left > 0; left -= 63) {
          open->events.push_back(static_cast<std::uint8_t>(std::min(left, 63)));
        }
        continue;
      }
      int note = NoteNumber(name);
      if (note < 0) Fail(source, i, "'" + name + "' is no note name (like C4, F#3, Bb5)");
      // The row count has six bits. 64 would fall on the 0x40 bit that marks a note and be stored
      // as zero rows.
      if (rows > 63) Fail(source, i, "note " + name + " lasts " + std::to_string(rows) + " rows; at most 63");
      open->rows += rows;
      open->notes.push_back(note);
      // C5/2 becomes 0x42 0x48. With ROWS 0 the first byte is 0x40 and the track's length does not
      // grow.
      open->events.push_back(static_cast<std::uint8_t>(0x40 | rows));
      open->events.push_back(static_cast<std::uint8_t>(note));
    }
  }
  // The conditional keeps size() - 1 from wrapping round on an empty source.
  closeTrack(source.lines.empty() ? 0 : source.lines.size() - 1);
  // ParseInt accepts a tempo from 1, so 0 can only mean that no tempo line was read.
  if (theme.tempo == 0) Fail(source, 0, "the theme names no tempo");
  if (theme.tracks.empty()) Fail(source, 0, "the theme has no track");
  return theme;
}

// Applies the limits of the devices and the file format, which are narrower than what ParseTheme
// accepts: that lets through channels up to 15 and notes such as C-1 or G9.
void CheckTheme(const Theme& theme) {
  for (const ThemeTrack& track : theme.tracks) {
    std::string place = theme.sourceName + ":" + std::to_string(track.line + 1) + ": track '" + track.name + "'";
    if (track.events.empty() || track.events.back() != 0x00) Fail(place + " has no end event");
    if (track.channel > 2) {
      Fail(place + " plays on channel " + std::to_string(track.channel) +
           "; the tone devices have channels 0, 1 and 2 only");
    }
    for (int note : track.notes) {
      if (note < kLowestToneNote || note > kHighestToneNote) {
        Fail(place + " plays note " + std::to_string(note) +
             ", outside the range every tone device can sound (45, A2, to 108, C8)");
      }
    }
  }
  // EncodeTheme writes the number of tracks as a single byte.
  if (theme.tracks.size() > 255) Fail(theme.sourceName + ": more than 255 tracks");
}

// Writes the track count and the tempo, then for each track its channel, instrument, event length
// and events. Run CheckTheme first, as the count is cut to one byte here without a test.
Bytes EncodeTheme(const Theme& theme) {
  Bytes out;
  out.push_back(static_cast<std::uint8_t>(theme.tracks.size()));
  out.push_back(static_cast<std::uint8_t>(theme.tempo));
  for (const ThemeTrack& track : theme.tracks) {
    // The stored channel c plays on (c + 1) mod 10, so played channel p is stored as (p + 9) mod 10.
    int stored = track.channel < 10 ? (track.channel + 9) % 10 : track.channel;
    // Played channels 0, 1 and 2 are stored as 9, 0 and 1; channels from 10 up are stored
    // unchanged.
    out.push_back(static_cast<std::uint8_t>(stored));
    out.push_back(static_cast<std::uint8_t>(track.instrument));
    // The length counts bytes, not events: a note adds two.
    PutU16(out, static_cast<unsigned>(track.events.size()));
    out.insert(out.end(), track.events.begin(), track.events.end());
  }
  return out;
}

// The division by the tempo is meant to be whole: tempo 200 gives 900 / 200 + 1 = 5 steps a row,
// so 240 rows last 10 seconds. The tempo must not be 0, which ParseTheme ensures.
double ThemeSeconds(const Theme& theme) {
  int rows = 0;
  for (const ThemeTrack& track : theme.tracks) rows = std::max(rows, track.rows);
  return rows * (900 / theme.tempo + 1) / 120.0;
}

}  // namespace datagen
