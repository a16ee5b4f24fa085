// SPDX-License-Identifier: MIT
#include "sfcut.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace sfcut {

namespace {

// Generator numbers of the SoundFont format: a key range carries its low and high key in two
// bytes, while the other two carry the index of the instrument or sample a zone plays.
constexpr uint16_t kGenKeyRange = 43;
constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenSampleId = 53;
// Bytes per record of each table. Field offsets used below, such as 24 for a preset's first bag,
// count from the start of such a record.
constexpr size_t kPhdr = 38, kBag = 4, kMod = 10, kGen = 4, kInst = 22, kShdr = 46;
// Zero samples after each sample, as the format asks.
constexpr size_t kSampleGap = 46;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("not a well-formed SoundFont 2 file: " + what);
}

// Little-endian read with a bounds check. Each byte goes through uint8_t first, because a signed
// char of 0x80 or more would otherwise spread its sign over the higher bits.
uint32_t U32(const std::string& s, size_t at) {
  if (at + 4 > s.size()) Fail("it ends inside a record");
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}
uint16_t U16(const std::string& s, size_t at) {
  if (at + 2 > s.size()) Fail("it ends inside a record");
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}
// Overwrites bytes in place without a bounds check, so the caller must have made the string at
// least at + 4 bytes long.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v);
  s[at + 1] = static_cast<char>(v >> 8);
}
std::string Le32(uint32_t v) {
  std::string s(4, '\0');
  Put32(s, 0, v);
  return s;
}
// The size field leaves out the pad byte: a 5-byte body gives size 5 but takes 8 + 5 + 1 = 14
// bytes, the same step Chunks makes when it reads.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string out = id + Le32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2) out += '\0';
  return out;
}

// The chunks of a RIFF list's body: id -> body.
std::map<std::string, std::string> Chunks(const std::string& body, size_t from) {
  std::map<std::string, std::string> out;
  size_t at = from;
  while (at + 8 <= body.size()) {
    const std::string id = body.substr(at, 4);
    const uint32_t n = U32(body, at + 4);
    if (n > body.size() - at - 8) Fail("chunk " + id + " runs past its list");
    if (id == "LIST") {
      if (n < 4) Fail("an empty list");
      // Lists are keyed by their type, such as LISTpdta, and the body keeps that 4-byte type at
      // its front. That is why Read parses them from offset 4 and Cut can write the INFO list back
      // unchanged. A repeated id replaces the earlier one.
      out["LIST" + body.substr(at + 8, 4)] = body.substr(at + 8, n);
    } else {
      out[id] = body.substr(at + 8, n);
    }
    at += 8 + n + (n % 2);
  }
  return out;
}

// The fixed-size records of a chunk, the terminal one included.
struct Table {
  // Not owned: points at a chunk string inside Font::pdta.
  const std::string* data;
  size_t size;
  size_t count() const { return data->size() / size; }
  std::string record(size_t i) const { return data->substr(i * size, size); }
};

// Guarantees at least one record, so count() - 1 is a valid index for the terminal record
// everywhere below.
Table TableOf(const std::map<std::string, std::string>& pdta, const char* id, size_t size) {
  const auto it = pdta.find(id);
  if (it == pdta.end()) Fail(std::string("no ") + id + " chunk");
  if (it->second.size() % size != 0 || it->second.size() < size)
    Fail(std::string("a ") + id + " chunk of a wrong size");
  return Table{&it->second, size};
}

// The tables point into this object's own pdta map. Moving a Font keeps the map's nodes and so the
// pointers, but a copy's tables would still point into the original.
struct Font {
  std::string riff;
  std::map<std::string, std::string> top, sdta, pdta;
  Table phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
};

Font Read(const std::string& sf2) {
  Font f{};
  if (sf2.size() < 12 || sf2.compare(0, 4, "RIFF") != 0 || sf2.compare(8, 4, "sfbk") != 0) Fail("no RIFF sfbk header");
  const uint32_t n = U32(sf2, 4);
  // Bytes after the stated RIFF size are ignored; a size beyond the end of the file fails. The
  // minimum of 4 covers the "sfbk" type that Chunks skips.
  if (n > sf2.size() - 8 || n < 4) Fail("its RIFF size is wrong");
  f.riff = sf2.substr(8, n);
  f.top = Chunks(f.riff, 4);
  if (!f.top.count("LISTsdta") || !f.top.count("LISTpdta") || !f.top.count("LISTINFO")) Fail("a list is missing");
  f.sdta = Chunks(f.top["LISTsdta"], 4);
  f.pdta = Chunks(f.top["LISTpdta"], 4);
  if (!f.sdta.count("smpl")) Fail("no samples");
  f.phdr = TableOf(f.pdta, "phdr", kPhdr);
  f.pbag = TableOf(f.pdta, "pbag", kBag);
  f.pmod = TableOf(f.pdta, "pmod", kMod);
  f.pgen = TableOf(f.pdta, "pgen", kGen);
  f.inst = TableOf(f.pdta, "inst", kInst);
  f.ibag = TableOf(f.pdta, "ibag", kBag);
  f.imod = TableOf(f.pdta, "imod", kMod);
  f.igen = TableOf(f.pdta, "igen", kGen);
  f.shdr = TableOf(f.pdta, "shdr", kShdr);
  return f;
}

// Indices of a header's bags, or a bag's generators or modulators: record
// `i`'s field at `offset` up to the next record's.
std::pair<size_t, size_t> Span(const Table& t, size_t i, size_t offset, const Table& of) {
  const size_t a = U16(*t.data, i * t.size + offset), b = U16(*t.data, (i + 1) * t.size + offset);
  // b may equal the index of the terminal record but not pass it, so the half-open span a to b
  // never includes the terminal. An empty span, a == b, is valid.
  if (a > b || b >= of.count()) Fail("an index out of its table");
  return {a, b};
}

// A zone: its generators and modulators.
struct Zone {
  std::vector<std::string> gens, mods;
  int link = -1;  // the instrument or sample it names, -1: a global zone
  // A zone without a key range generator counts as covering all keys.
  int lo = 0, hi = 127;
};

// Resolves one header into its zones in file order. Records are copied raw, so generators this
// tool does not interpret are kept as they are; only the key range and the link are decoded. i
// must not be the terminal header, since Span reads the record after it.
std::vector<Zone> Zones(const Table& headers, size_t i, size_t bagOffset, const Table& bags, const Table& mods,
                        const Table& gens, uint16_t linkGen) {
  std::vector<Zone> out;
  const auto [b0, b1] = Span(headers, i, bagOffset, bags);
  for (size_t b = b0; b < b1; ++b) {
    Zone z;
    const auto [g0, g1] = Span(bags, b, 0, gens);
    const auto [m0, m1] = Span(bags, b, 2, mods);
    for (size_t g = g0; g < g1; ++g) {
      z.gens.push_back(gens.record(g));
      const uint16_t oper = U16(*gens.data, g * kGen);
      if (oper == kGenKeyRange) {
        z.lo = static_cast<uint8_t>((*gens.data)[g * kGen + 2]);
        z.hi = static_cast<uint8_t>((*gens.data)[g * kGen + 3]);
      }
      if (oper == linkGen) z.link = U16(*gens.data, g * kGen + 2);
    }
    for (size_t m = m0; m < m1; ++m) z.mods.push_back(mods.record(m));
    out.push_back(std::move(z));
  }
  return out;
}

// A null set means every key is wanted, whereas an empty set would match no zone. Callers must
// turn "no keys given" into null.
bool Sounds(const Zone& z, const std::set<int>* keys) {
  if (!keys) return true;
  for (int k : *keys)
    if (k >= z.lo && k <= z.hi) return true;
  return false;
}

// Headers (presets or instruments), bags, modulators and generators as
// they are written.
struct Out {
  std::string headers, bags, mods, gens;
  void Add(const std::string& header, size_t bagOffset, const std::vector<Zone>& zones, uint16_t linkGen,
           const std::map<int, int>& links) {
    std::string h = header;
    Put16(h, bagOffset, static_cast<uint16_t>(bags.size() / kBag));
    headers += h;
    for (const Zone& z : zones) AddZone(z, linkGen, links);
  }
  void AddZone(const Zone& z, uint16_t linkGen, const std::map<int, int>& links) {
    std::string bag(kBag, '\0');
    Put16(bag, 0, static_cast<uint16_t>(gens.size() / kGen));
    Put16(bag, 2, static_cast<uint16_t>(mods.size() / kMod));
    bags += bag;
    for (std::string g : z.gens) {
      // The link generator holds the old index and gets the new one. at() throws if the target was
      // not given a number, so links must be complete before Add is called.
      if (U16(g, 0) == linkGen) Put16(g, 2, static_cast<uint16_t>(links.at(U16(g, 2))));
      gens += g;
    }
    for (const std::string& m : z.mods) mods += m;
  }
  // Closes the last real header and bag: the terminal records carry the final table sizes, which
  // serve as the end of the spans before them.
  void End(const std::string& terminal, size_t bagOffset) {
    std::string h = terminal;
    Put16(h, bagOffset, static_cast<uint16_t>(bags.size() / kBag));
    headers += h;
    std::string bag(kBag, '\0');
    Put16(bag, 0, static_cast<uint16_t>(gens.size() / kGen));
    Put16(bag, 2, static_cast<uint16_t>(mods.size() / kMod));
    bags += bag;
    gens += std::string(kGen, '\0');
    mods += std::string(kMod, '\0');
  }
};

}  // namespace

// Leaves out the terminal record, and gives each preset an empty key list, which Cut reads as all
// keys.
std::vector<Keep> Presets(const std::string& sf2) {
  const Font f = Read(sf2);
  std::vector<Keep> out;
  for (size_t i = 0; i + 1 < f.phdr.count(); ++i)
    out.push_back(Keep{U16(*f.phdr.data, i * kPhdr + 22), U16(*f.phdr.data, i * kPhdr + 20), {}});
  return out;
}

// Works from the top down to find what is needed, presets to instruments to samples, then writes
// from the bottom up, because each level needs the new indices of the level below. A wanted preset
// that the font lacks is passed over without an error.
std::string Cut(const std::string& sf2, const std::vector<Keep>& keep) {
  const Font f = Read(sf2);
  // The presets kept, their zones that sound a wanted key, and the keys
  // each instrument is wanted for (none in the map: every key).
  struct Kept {
    // Record number in the source phdr table, from which the header is copied when written.
    size_t index;
    std::vector<Zone> zones;
  };
  std::vector<Kept> presets;
  std::map<int, std::set<int>> instrumentKeys;
  std::set<int> everyKey;  // instruments wanted whole
  for (size_t i = 0; i + 1 < f.phdr.count(); ++i) {
    const int program = U16(*f.phdr.data, i * kPhdr + 20), bank = U16(*f.phdr.data, i * kPhdr + 22);
    const auto want =
        std::find_if(keep.begin(), keep.end(), [&](const Keep& k) { return k.bank == bank && k.program == program; });
    if (want == keep.end()) continue;
    const std::set<int> keys(want->keys.begin(), want->keys.end());
    Kept p{i, {}};
    for (Zone& z : Zones(f.phdr, i, 24, f.pbag, f.pmod, f.pgen, kGenInstrument)) {
      // Global zones name no instrument but hold settings for the zones after them, so they stay
      // whatever keys are wanted.
      if (z.link < 0) {
        p.zones.push_back(std::move(z));
        continue;
      }
      if (!Sounds(z, keys.empty() ? nullptr : &keys)) continue;
      if (static_cast<size_t>(z.link) + 1 >= f.inst.count()) Fail("a preset names an instrument it does not have");
      // All wanted keys are passed on, not just those within this zone's range, so an instrument
      // may keep a few zones more than it needs.
      if (keys.empty()) everyKey.insert(z.link);
      else instrumentKeys[z.link].insert(keys.begin(), keys.end());
      p.zones.push_back(std::move(z));
    }
    presets.push_back(std::move(p));
  }
  std::set<int> instruments(everyKey);
  for (const auto& [i, keys] : instrumentKeys) instruments.insert(i);

  // The instruments' zones, and the samples they sound (a stereo sample's
  // other half with it).
  std::map<int, std::vector<Zone>> instrumentZones;
  std::set<int> samples;
  for (int i : instruments) {
    // A whole-instrument request from one preset overrides the key list from another. Null makes
    // Sounds accept every zone.
    const std::set<int>* keys = everyKey.count(i) ? nullptr : &instrumentKeys[i];
    for (Zone& z : Zones(f.inst, static_cast<size_t>(i), 20, f.ibag, f.imod, f.igen, kGenSampleId)) {
      if (z.link >= 0 && !Sounds(z, keys)) continue;
      if (z.link >= 0) {
        if (static_cast<size_t>(z.link) + 1 >= f.shdr.count()) Fail("an instrument names a sample it does not have");
        samples.insert(z.link);
        const uint16_t type = U16(*f.shdr.data, z.link * kShdr + 44);
        const uint16_t link = U16(*f.shdr.data, z.link * kShdr + 42);
        // Bits 2 and 4 of the type mark a right or left sample, whose link names its partner. A
        // partner index out of the table is ignored here, not treated as an error.
        if ((type & 0x06) && static_cast<size_t>(link) + 1 < f.shdr.count()) samples.insert(link);
      }
      instrumentZones[i].push_back(std::move(z));
    }
  }

  // The samples' data, each followed by its gap of zeros.
  const std::string& smpl = f.sdta.at("smpl");
  const auto sm24 = f.sdta.find("sm24");
  std::string newSmpl, newSm24, newShdr;
  std::map<int, int> sampleIndex, instrumentIndex;
  // The right side is evaluated before the new entry is inserted, so numbers start at 0. Being a
  // sorted set, samples 3, 7 and 9 become 0, 1 and 2, in the order the next loop writes them.
  for (int s : samples) sampleIndex[s] = static_cast<int>(sampleIndex.size());
  for (int s : samples) {
    std::string h = f.shdr.record(static_cast<size_t>(s));
    const uint32_t start = U32(h, 20), end = U32(h, 24);
    if (start > end || end > smpl.size() / 2) Fail("a sample lies outside the sample data");
    const uint32_t at = static_cast<uint32_t>(newSmpl.size() / 2);
    // Positions count 16-bit samples, hence the factor 2 for bytes.
    newSmpl += smpl.substr(start * 2, (end - start) * 2) + std::string(kSampleGap * 2, '\0');
    if (sm24 != f.sdta.end() && end <= sm24->second.size())
      newSm24 += sm24->second.substr(start, end - start) + std::string(kSampleGap, '\0');
    // Moves start, end, loop start and loop end by the same distance. With start 1000 and 546
    // samples already written, a loop start of 1200 becomes 1200 - 1000 + 546 = 746.
    for (size_t field = 20; field <= 32; field += 4) Put32(h, field, U32(h, field) - start + at);
    const uint16_t type = U16(h, 44);
    if (type & 0x06) {
      const auto other = sampleIndex.find(U16(h, 42));
      // The partner gets its new number, or 0 when it was not kept, so no old index is left
      // behind.
      Put16(h, 42, static_cast<uint16_t>(other != sampleIndex.end() ? other->second : 0));
    }
    newShdr += h;
  }
  newShdr += f.shdr.record(f.shdr.count() - 1);

  Out inst, phdr;
  for (const auto& [i, zones] : instrumentZones) {
    instrumentIndex[i] = static_cast<int>(instrumentIndex.size());
    inst.Add(f.inst.record(static_cast<size_t>(i)), 20, zones, kGenSampleId, sampleIndex);
  }
  // Instruments that lost all their zones are still written, empty, because kept preset zones name
  // them and the link lookup would throw without a number.
  for (int i : instruments)
    if (!instrumentIndex.count(i)) {
      instrumentIndex[i] = static_cast<int>(instrumentIndex.size());
      inst.Add(f.inst.record(static_cast<size_t>(i)), 20, {}, kGenSampleId, sampleIndex);
    }
  inst.End(f.inst.record(f.inst.count() - 1), 20);
  for (const Kept& p : presets) phdr.Add(f.phdr.record(p.index), 24, p.zones, kGenInstrument, instrumentIndex);
  phdr.End(f.phdr.record(f.phdr.count() - 1), 24);

  std::string sdta = "sdta" + Chunk("smpl", newSmpl);
  // sm24 holds one extra low byte per sample. If any sample had none, the lengths differ and the
  // chunk is left out, since its bytes would no longer line up with smpl.
  if (!newSm24.empty() && newSm24.size() == newSmpl.size() / 2) sdta += Chunk("sm24", newSm24);
  const std::string pdta = "pdta" + Chunk("phdr", phdr.headers) + Chunk("pbag", phdr.bags) + Chunk("pmod", phdr.mods) +
                           Chunk("pgen", phdr.gens) + Chunk("inst", inst.headers) + Chunk("ibag", inst.bags) +
                           Chunk("imod", inst.mods) + Chunk("igen", inst.gens) + Chunk("shdr", newShdr);
  const std::string body = "sfbk" + Chunk("LIST", f.top.at("LISTINFO")) + Chunk("LIST", sdta) + Chunk("LIST", pdta);
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

}  // namespace sfcut
