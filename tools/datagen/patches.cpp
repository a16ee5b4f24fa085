// SPDX-License-Identifier: MIT
#include "datagen/patches.h"

#include <array>

namespace datagen {

namespace {

// One operator field: its register byte (0 to 4 of the operator's five, see below),
// its lowest bit and its width.
struct Field {
  const char* name;
  int reg;  // 0: 0x20 flags/multiple, 1: 0x40 level, 2: 0x60 attack/decay, 3: 0x80 sustain/release, 4: 0xE0 wave
  int shift;
  int bits;
};
// Fields that share a register byte use separate bits, so one can be set without touching the
// other: attack takes bits 4 to 7 of byte 2, decay bits 0 to 3. Feedback and connection belong to
// no single operator and are handled by name in ParsePatches.
constexpr std::array<Field, 12> kFields{{
    {"tremolo", 0, 7, 1},
    {"vibrato", 0, 6, 1},
    {"sustain", 0, 5, 1},
    {"ksr", 0, 4, 1},
    {"multiple", 0, 0, 4},
    {"ksl", 1, 6, 2},
    {"level", 1, 0, 6},
    {"attack", 2, 4, 4},
    {"decay", 2, 0, 4},
    {"sustainlevel", 3, 4, 4},
    {"release", 3, 0, 4},
    {"wave", 4, 0, 2},
}};

}  // namespace

// Walks the lines in order, the last section header deciding how a value is read. AdLib fields not
// named stay 0, and a repeated one takes the later value; a MIDI patch byte may be given only once
// per table. Code after the checks relies on Fail not returning.
Patches ParsePatches(const Source& source) {
  Patches patches;
  patches.sourceName = source.name;
  patches.adlib.assign(11, 0);
  std::string section;
  bool sawAdlib = false;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    std::string_view line = StripComment(source.lines[i]);
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') Fail(source, i, "a section is written [name]");
      section = std::string(line.substr(1, line.size() - 2));
      if (section == "adlib") {
        sawAdlib = true;
      } else if (section == "gm" || section == "mt32" || section == "custom") {
        patches.midi[section].section = section;
      } else {
        Fail(source, i, "unknown section [" + section + "] (adlib, gm, mt32, custom)");
      }
      continue;
    }
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) Fail(source, i, "expected: name = value");
    std::string name(Trim(line.substr(0, equals)));
    std::string value(Trim(line.substr(equals + 1)));
    if (section.empty()) Fail(source, i, "a value before the first [section]");
    if (section == "adlib") {
      if (name == "feedback") {
        int feedback = ParseInt(source, i, value, 0, 7);
        // Keeps bit 0, which holds the connection, and puts feedback in bits 1 to 3: feedback 4
        // with connection additive gives 4 * 2 + 1 = 9, whichever line comes first.
        patches.adlib[10] = static_cast<std::uint8_t>((patches.adlib[10] & 1) | (feedback << 1));
        continue;
      }
      if (name == "connection") {
        if (value != "fm" && value != "additive") Fail(source, i, "connection is fm or additive");
        patches.adlib[10] = static_cast<std::uint8_t>((patches.adlib[10] & 0x0E) | (value == "additive" ? 1 : 0));
        continue;
      }
      std::size_t dot = name.find('.');
      // A name without a dot yields an empty operator here and is rejected by the next check, so
      // dot + 1 below is only computed from a real position.
      std::string op = name.substr(0, dot == std::string::npos ? 0 : dot);
      if (op != "modulator" && op != "carrier") Fail(source, i, "'" + name + "' is no AdLib value");
      std::string fieldName = name.substr(dot + 1);
      const Field* field = nullptr;
      for (const Field& f : kFields) {
        if (fieldName == f.name) field = &f;
      }
      if (field == nullptr) Fail(source, i, "'" + fieldName + "' is no operator value");
      int v = ParseInt(source, i, value, 0, (1 << field->bits) - 1);
      // Bytes 0 to 9 alternate modulator and carrier: 0x20, 0x23, 0x40, 0x43, ...
      std::size_t at = static_cast<std::size_t>(field->reg * 2 + (op == "carrier" ? 1 : 0));
      // Clears just this field's bits before inserting the value: carrier.attack = 15 goes to byte
      // 2 * 2 + 1 = 5 with mask 0xF0 and leaves the decay in the low nibble alone.
      int mask = ((1 << field->bits) - 1) << field->shift;
      patches.adlib[at] = static_cast<std::uint8_t>((patches.adlib[at] & ~mask) | (v << field->shift));
      continue;
    }
    MidiTable& table = patches.midi[section];
    int byte = 0;
    if (name == "eat") {
      byte = kEatPatchByte;
    } else if (name == "siren") {
      byte = kSirenPatchByte;
    } else if (name == "extralife") {
      byte = kExtraLifePatchByte;
    } else if (name.rfind("instrument", 0) == 0) {
      // The number after the ten letters is the patch byte itself, so instrument9 and eat name the
      // same byte, and giving both fails below as a duplicate.
      byte = ParseInt(source, i, name.substr(10), 0, 255);
    } else {
      Fail(source, i, "'" + name + "' is no MIDI patch name (instrumentN, eat, siren, extralife)");
    }
    if (table.programs.count(byte)) {
      Fail(source, i, "[" + section + "] patch byte " + std::to_string(byte) + " is given twice");
    }
    table.programs[byte] = ParseInt(source, i, value, 0, 127);
  }
  if (!sawAdlib) Fail(source, 0, "the [adlib] instrument is missing");
  // Insisting on bytes 9, 10 and 11 in all three tables also guarantees EncodeMidiTable a
  // non-empty map.
  for (const char* name : {"gm", "mt32", "custom"}) {
    auto found = patches.midi.find(name);
    if (found == patches.midi.end()) Fail(source, 0, std::string("the [") + name + "] table is missing");
    for (auto [byte, what] : {std::pair{kEatPatchByte, "eat"}, std::pair{kSirenPatchByte, "siren"},
                              std::pair{kExtraLifePatchByte, "extralife"}}) {
      if (!found->second.programs.count(byte)) {
        Fail(source, 0, std::string("[") + name + "] has no '" + what + "' program");
      }
    }
  }
  return patches;
}

Bytes EncodeMidiTable(const MidiTable& table) {
  // The highest key sets the length and unnamed bytes stay 0: programs for 0, 9, 10 and 11 give 12
  // bytes with 1 to 8 zero. The map must not be empty, as rbegin needs an element.
  Bytes out(static_cast<std::size_t>(table.programs.rbegin()->first + 1), 0);
  for (auto [byte, program] : table.programs) out[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(program);
  return out;
}

// Instruments 9 to 11 pass for any parsed tables, since ParsePatches already demands those bytes.
void CheckInstrument(const Patches& patches, int instrument, const std::string& trackName) {
  for (const auto& [name, table] : patches.midi) {
    if (!table.programs.count(instrument)) {
      Fail(patches.sourceName + ": [" + name + "] has no program for instrument " + std::to_string(instrument) +
           ", which theme track '" + trackName + "' names");
    }
  }
}

}  // namespace datagen
