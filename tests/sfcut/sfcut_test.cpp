// SPDX-License-Identifier: MIT
// The soundfont cutter on a small soundfont of the test's own: two melodic
// presets, one of them stereo, and a drum kit of three drums.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "sfcut.h"

namespace {

std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
}
std::string Name(const std::string& n) { return n + std::string(20 - n.size(), '\0'); }
std::string Chunk(const std::string& id, const std::string& body) {
    return id + Le(static_cast<uint32_t>(body.size()), 4) + body;
}
std::string Gen(uint16_t oper, uint16_t amount) { return Le(oper, 2) + Le(amount, 2); }
std::string KeyRange(int lo, int hi) { return Le(43, 2) + static_cast<char>(lo) + static_cast<char>(hi); }

// Sample i holds 10 samples of value 100 * (i + 1).
struct Sample {
    std::string name;
    uint16_t link = 0, type = 1;  // mono
};

std::string Font() {
    const std::vector<Sample> samples = {{"mono"}, {"left", 2, 4}, {"right", 1, 2}, {"kick"}, {"snare"}, {"crash"}};
    std::string smpl, shdr;
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint32_t start = static_cast<uint32_t>(smpl.size() / 2);
        for (int k = 0; k < 10; ++k) smpl += Le(static_cast<uint16_t>(100 * (i + 1)), 2);
        smpl += std::string(92, '\0');
        shdr += Name(samples[i].name) + Le(start, 4) + Le(start + 10, 4) + Le(start + 2, 4) + Le(start + 8, 4) +
                Le(44100, 4) + static_cast<char>(60) + '\0' + Le(samples[i].link, 2) + Le(samples[i].type, 2);
    }
    shdr += Name("EOS") + std::string(26, '\0');
    // Instruments: 0 "lead" (sample 0), 1 "pad" (a global zone, samples 1 and
    // 2), 2 "kit" (one zone a drum: keys 35, 38, 49).
    std::string inst, ibag, igen;
    auto zone = [&](std::string& bags, std::string& gens, const std::string& g) {
        bags += Le(static_cast<uint32_t>(gens.size() / 4), 2) + Le(0, 2);
        gens += g;
    };
    inst += Name("lead") + Le(0, 2);
    zone(ibag, igen, Gen(53, 0));
    inst += Name("pad") + Le(1, 2);
    zone(ibag, igen, Gen(48, 10));  // a global zone: attenuation
    zone(ibag, igen, Gen(53, 1));
    zone(ibag, igen, Gen(53, 2));
    inst += Name("kit") + Le(4, 2);
    zone(ibag, igen, KeyRange(35, 35) + Gen(53, 3));
    zone(ibag, igen, KeyRange(38, 38) + Gen(53, 4));
    zone(ibag, igen, KeyRange(49, 49) + Gen(53, 5));
    inst += Name("EOI") + Le(7, 2);
    ibag += Le(static_cast<uint32_t>(igen.size() / 4), 2) + Le(0, 2);
    igen += std::string(4, '\0');
    // Presets: 0:1 lead, 0:2 pad, 128:0 kit.
    std::string phdr, pbag, pgen;
    auto preset = [&](const std::string& name, int program, int bank, int instrument) {
        phdr += Name(name) + Le(program, 2) + Le(bank, 2) + Le(static_cast<uint32_t>(pbag.size() / 4), 2) +
                std::string(12, '\0');
        zone(pbag, pgen, Gen(41, static_cast<uint16_t>(instrument)));
    };
    preset("Lead", 1, 0, 0);
    preset("Pad", 2, 0, 1);
    preset("Kit", 0, 128, 2);
    phdr += Name("EOP") + Le(0, 2) + Le(0, 2) + Le(3, 2) + std::string(12, '\0');
    pbag += Le(static_cast<uint32_t>(pgen.size() / 4), 2) + Le(0, 2);
    pgen += std::string(4, '\0');
    const std::string mods(10, '\0');
    const std::string pdta = "pdta" + Chunk("phdr", phdr) + Chunk("pbag", pbag) + Chunk("pmod", mods) +
                             Chunk("pgen", pgen) + Chunk("inst", inst) + Chunk("ibag", ibag) + Chunk("imod", mods) +
                             Chunk("igen", igen) + Chunk("shdr", shdr);
    const std::string info = "INFO" + Chunk("ifil", Le(2, 2) + Le(1, 2)) + Chunk("INAM", std::string("test\0\0", 6));
    const std::string body =
        "sfbk" + Chunk("LIST", info) + Chunk("LIST", "sdta" + Chunk("smpl", smpl)) + Chunk("LIST", pdta);
    return "RIFF" + Le(static_cast<uint32_t>(body.size()), 4) + body;
}

// The sample data of a file, and its sample headers: name, start, end, loop
// start, loop end, link.
struct Parsed {
    std::string smpl;
    struct Header {
        std::string name;
        uint32_t start, end, loopStart, loopEnd;
        uint16_t link;
    };
    std::vector<Header> samples;
};

uint32_t At(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return v;
}

Parsed Parse(const std::string& f) {
    Parsed p;
    const size_t smpl = f.find("smpl");
    p.smpl = f.substr(smpl + 8, At(f, smpl + 4, 4));
    const size_t shdr = f.find("shdr");
    const size_t n = At(f, shdr + 4, 4) / 46;
    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t r = shdr + 8 + 46 * i;
        p.samples.push_back({f.substr(r, 20).c_str(), At(f, r + 20, 4), At(f, r + 24, 4), At(f, r + 28, 4),
                             At(f, r + 32, 4), static_cast<uint16_t>(At(f, r + 42, 2))});
    }
    return p;
}

TEST(SoundfontCut, KeepsOnlyThePresetsAndDrumsAsked) {
    const std::string cut = sfcut::Cut(Font(), {{0, 2, {}}, {128, 0, {35, 49}}, {0, 99, {}}});
    const std::vector<sfcut::Keep> presets = sfcut::Presets(cut);
    ASSERT_EQ(presets.size(), 2u);  // 0:99 is not in the font
    EXPECT_EQ(presets[0].bank * 1000 + presets[0].program, 2);
    EXPECT_EQ(presets[1].bank * 1000 + presets[1].program, 128000);

    // The stereo pair, the kick and the crash; not the lead, not the snare.
    const Parsed p = Parse(cut);
    ASSERT_EQ(p.samples.size(), 4u);
    const char* names[] = {"left", "right", "kick", "crash"};
    const uint16_t values[] = {200, 300, 400, 600};
    for (size_t i = 0; i < 4; ++i) {
        const auto& h = p.samples[i];
        EXPECT_EQ(h.name, names[i]);
        ASSERT_EQ(h.end - h.start, 10u) << h.name;
        EXPECT_EQ(h.loopStart, h.start + 2) << h.name;
        EXPECT_EQ(h.loopEnd, h.start + 8) << h.name;
        for (uint32_t k = h.start; k < h.end; ++k) EXPECT_EQ(At(p.smpl, 2 * k, 2), values[i]) << h.name;
        if (i > 0) {
            EXPECT_GE(h.start, p.samples[i - 1].end + 46) << h.name << ": the gap of zeros";
        }
    }
    // The pair still names each other.
    EXPECT_EQ(p.samples[0].link, 1);
    EXPECT_EQ(p.samples[1].link, 0);
    // The INFO chunk is the font's.
    EXPECT_NE(cut.find("INAM"), std::string::npos);
    // A cut of the cut with everything kept is the same file.
    EXPECT_EQ(sfcut::Cut(cut, {{0, 2, {}}, {128, 0, {}}}), cut);
}

TEST(SoundfontCut, RefusesWhatIsNotASoundfont) {
    const std::string font = Font();
    for (const std::string& bad :
         {std::string("RIFF"), font.substr(0, font.size() / 2), std::string(font).replace(8, 4, "WAVE")}) {
        EXPECT_THROW(sfcut::Cut(bad, {{0, 1, {}}}), std::runtime_error);
    }
    // A preset that names an instrument the font does not have.
    std::string broken = font;
    const size_t pgen = broken.find("pgen");
    broken[pgen + 8 + 2] = 9;
    EXPECT_THROW(sfcut::Cut(broken, {{0, 1, {}}}), std::runtime_error);
}

}  // namespace
