// SPDX-License-Identifier: MIT
// How a General MIDI synthesiser stands in for a Roland MT-32: the General
// MIDI program for each of the MT-32's preset sounds.  The native
// synthesiser plays by it, the web page's too, and the page's soundfont is
// cut to what it names.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/output/midi_parser.h"

namespace host {

// The General MIDI program nearest to each of the 128 preset sounds of a
// Roland MT-32, by its preset number.  The whistles become the ocarina, the
// same pure held tone: the General MIDI whistle of the small soundfont has
// no sound from A5 up, where the siren sings.
constexpr uint8_t kMt32ToGm[128] = {
    0,   1,   0,   4,   5,
    4,   5,   3,  // AcouPiano1-3, ElecPiano1-4, Honkytonk
    16,  17,  18,  16,  19,
    19,  20,  21,  // Elec Org1-4, Pipe Org1-3, Accordion
    6,   6,   6,   7,   7,
    7,   8,   8,  // Harpsi1-3, Clavi1-3, Celesta1-2
    62,  63,  62,  63,  38,
    39,  38,  39,  // Syn Brass1-4, Syn Bass1-4
    88,  89,  52,  98,  97,
    99,  88,  85,  // Fantasy, Harmo Pan, Chorale, Glasses, Soundtrack, Atmosphere, Warm Bell, Funny Vox
    102, 96,  68,  75,  81,
    82,  91,  80,  // Echo Bell, Ice Rain, Oboe 2001, Echo Pan, Doctor Solo, Schooldaze, Bellsinger, Square Wave
    48,  49,  50,  45,  40,
    40,  42,  42,  // Str Sect1-3, Pizzicato, Violin1-2, Cello1-2
    43,  46,  46,  24,  25,
    26,  27,  104,  // Contrabass, Harp1-2, Guitar1-2, Elec Gtr1-2, Sitar
    32,  32,  33,  34,  36,
    37,  35,  35,  // Acou Bass1-2, Elec Bass1-2, Slap Bass1-2, Fretless1-2
    73,  73,  72,  72,  74,
    75,  64,  65,  // Flute1-2, Piccolo1-2, Recorder, Pan Pipes, Sax1-2
    66,  67,  71,  71,  68,
    69,  70,  22,  // Sax3-4, Clarinet1-2, Oboe, Engl Horn, Bassoon, Harmonica
    56,  59,  57,  57,  60,
    60,  58,  61,  // Trumpet1-2, Trombone1-2, Fr Horn1-2, Tuba, Brs Sect1
    61,  11,  11,  98,  112,
    9,   14,  13,  // Brs Sect2, Vibe1-2, Syn Mallet, Windbell, Glock, Tube Bell, Xylophone
    12,  107, 109, 77,  79,
    79,  76,  77,  // Marimba, Koto, Sho, Shakuhachi, Whistle1-2, Bottleblow, Breathpipe
    47,  117, 118, 118, 115,
    116, 115, 119,  // Timpani, Melodic Tom, Deep Snare, Elec Perc1-2, Taiko, Taiko Rim, Cymbal
    115, 112, 55,  124, 123,
    118, 98,  114,  // Castanets, Triangle, Orche Hit, Telephone, Bird Tweet, One Note Jam, Water Bells, Jungle Tune
};

// A system exclusive message for an MT-32 (Roland, device 0x10, model
// 0x16): its display, its patches and its setup, nothing a General MIDI
// synthesiser knows.
// An MT-32 bends 12 semitones either way until told otherwise.
constexpr int kMt32BendSemitones = 12;

inline bool ForMt32(const std::vector<uint8_t>& body) {
    return body.size() >= 3 && body[0] == 0x41 && body[1] == 0x10 && body[2] == 0x16;
}

// Whether the program plays an MT-32, as what it sends tells.  A program for
// a General MIDI set (General MIDI or a custom set) begins by setting the
// bend range of its channels with registered parameter 0, which an MT-32
// does not take; a program for an MT-32 sends its program changes without
// it, and sends the MT-32's own system exclusive messages.  Decided once: by
// the bend range, the first program change or the first MT-32 message,
// whichever comes first.
class Mt32Watch {
public:
    // Answers true when this message decides for the MT-32.
    bool Channel(const MidiParser::Message& msg) {
        if (set_ != Set::Unknown) return false;
        const int ch = msg.status & 0x0F;
        if ((msg.status & 0xF0) == 0xB0) {
            if (msg.data1 == 101) parameter_[ch][0] = msg.data2;
            if (msg.data1 == 100) parameter_[ch][1] = msg.data2;
            // Data entry for registered parameter 0, the bend range.
            if (msg.data1 == 6 && parameter_[ch][0] == 0 && parameter_[ch][1] == 0) set_ = Set::GeneralMidi;
        }
        if ((msg.status & 0xF0) == 0xC0) set_ = Set::Mt32;
        return set_ == Set::Mt32;
    }
    bool Sysex(const std::vector<uint8_t>& body) {
        if (set_ != Set::Unknown || !ForMt32(body)) return false;
        set_ = Set::Mt32;
        return true;
    }
    bool Mt32() const { return set_ == Set::Mt32; }

private:
    enum class Set { Unknown, GeneralMidi, Mt32 };
    Set set_ = Set::Unknown;
    // The registered parameter each channel has chosen (number MSB, LSB),
    // from the null parameter (127, 127) on.
    std::array<std::array<uint8_t, 2>, 16> parameter_ = [] {
        std::array<std::array<uint8_t, 2>, 16> p{};
        for (auto& c : p) c = {127, 127};
        return p;
    }();
};

}  // namespace host
