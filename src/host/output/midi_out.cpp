// SPDX-License-Identifier: MIT
// Where the MIDI interface's bytes go: a raw file, an ALSA sequencer port,
// or a FluidSynth synthesiser that plays into the virtual PC's mix.
#include "host/output/midi_out.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/libs/alsa.h"
#include "host/libs/fluidsynth.h"
#include "host/output/library_log.h"
#include "host/output/midi_parser.h"
#include "host/output/mt32_map.h"
#include "host/output/output_file.h"
#include "host/output/soundfont_level.h"
#include "host/run/session.h"

namespace host {

namespace {

// ---- raw file ---------------------------------------------------------------

class MidiFile : public machine::MidiSink {
public:
    bool Open(const std::string& path) { return out_.Open(path); }
    ~MidiFile() override { Close(); }
    void Byte(uint8_t byte) override { out_.Put(byte); }
    void Close() override { out_.Close(); }

private:
    OutputFile out_;
};

// ---- ALSA ports ---------------------------------------------------------------------

// Every port of the sequencer that takes MIDI from another client.
struct AlsaPort {
    int client, port;
    std::string clientName, portName;
};
std::vector<AlsaPort> AlsaPorts(snd_seq_t* seq) {
    std::vector<AlsaPort> ports;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    const int self = snd_seq_client_id(seq);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == SND_SEQ_CLIENT_SYSTEM || id == self) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            constexpr unsigned kTakes = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            if ((snd_seq_port_info_get_capability(port) & kTakes) != kTakes) continue;
            ports.push_back({id, snd_seq_port_info_get_port(port), snd_seq_client_info_get_name(client),
                             snd_seq_port_info_get_name(port)});
        }
    }
    return ports;
}

// CLIENT:PORT in numbers or with the client's name, as ALSA reads it, or
// the name of a port or of its client (letters in any case).
bool FindAlsaPort(snd_seq_t* seq, const std::string& target, snd_seq_addr_t& dest) {
    if (snd_seq_parse_address(seq, &dest, target.c_str()) >= 0) return true;
    for (const auto& p : AlsaPorts(seq)) {
        if (::strcasecmp(p.portName.c_str(), target.c_str()) == 0 ||
            ::strcasecmp(p.clientName.c_str(), target.c_str()) == 0) {
            dest.client = static_cast<unsigned char>(p.client);
            dest.port = static_cast<unsigned char>(p.port);
            return true;
        }
    }
    return false;
}

// ---- Standard MIDI File --------------------------------------------------------
//
// Format 0: one track with every message at the emulated time its last byte
// was written.  The emulated clock (1,193,182 Hz) has no exact tick in the
// file's terms (a tempo in whole microseconds over at most 32,767 ticks a
// quarter), so a tick is one microsecond: the division and the tempo are both
// kSmfDivision, and each message's time is the clock's time rounded to the
// microsecond, from the start, so no error builds up.  The track's length and
// its end are written at Close.

constexpr uint32_t kSmfDivision = 25000;  // ticks a quarter; and microseconds a quarter

void PutBe(std::string& s, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutVarLen(std::string& s, uint32_t v) {
    char b[5];
    int n = 0;
    do {
        b[n++] = static_cast<char>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) s.push_back(static_cast<char>(b[--n] | 0x80));
    s.push_back(b[0]);
}

class SmfFile : public machine::MidiSink {
public:
    explicit SmfFile(const machine::Machine& m) : m_(m), start_(m.Now()) {}
    bool Open(const std::string& path) {
        if (!out_.Open(path)) return false;
        std::string h = "MThd";
        PutBe(h, 6, 4);
        PutBe(h, 0, 2);  // format 0
        PutBe(h, 1, 2);  // one track
        PutBe(h, kSmfDivision, 2);
        h += "MTrk";
        PutBe(h, 0, 4);  // the length, at Close
        out_.Write(h.data(), h.size());
        std::string tempo;
        PutVarLen(tempo, 0);
        tempo += "\xFF\x51\x03";
        PutBe(tempo, kSmfDivision, 3);
        Put(tempo);
        return true;
    }
    ~SmfFile() override { Close(); }

    void Byte(uint8_t byte) override {
        if (closed_) return;
        MidiParser::Message msg{};
        const int got = parser_.Feed(byte, msg);
        if (got == 0) return;
        std::string e;
        PutVarLen(e, Delta());
        if (got == 1) {
            e.push_back(static_cast<char>(msg.status));
            e.push_back(static_cast<char>(msg.data1));
            if ((msg.status & 0xE0) != 0xC0) e.push_back(static_cast<char>(msg.data2));
        } else {
            // F0, the length of the rest, the body and its F7.
            const auto& body = parser_.Sysex();
            e.push_back('\xF0');
            PutVarLen(e, static_cast<uint32_t>(body.size() + 1));
            e.append(body.begin(), body.end());
            e.push_back('\xF7');
        }
        Put(e);
    }

    void Close() override {
        if (closed_) return;
        closed_ = true;
        std::string end;
        PutVarLen(end, Delta());
        end += std::string("\xFF\x2F\x00", 3);
        Put(end);
        std::string length;
        PutBe(length, trackBytes_, 4);
        // A pipe cannot go back: its reader gets the track without its length.
        if (out_.Rewind(18)) out_.Write(length.data(), 4);
        out_.Close();
    }

private:
    // Ticks since the last event: the present in whole microseconds since
    // the start, less the last event's.
    uint32_t Delta() {
        const uint64_t t = m_.Now() - start_;
        const uint64_t us = static_cast<uint64_t>((static_cast<unsigned __int128>(t) * 1000000 + machine::kPitHz / 2) /
                                                  machine::kPitHz);
        const uint64_t d = us - last_;
        last_ = us;
        return static_cast<uint32_t>(std::min<uint64_t>(d, 0x0FFFFFFF));
    }
    void Put(const std::string& bytes) {
        out_.Write(bytes.data(), bytes.size());
        trackBytes_ += static_cast<uint32_t>(bytes.size());
    }

    OutputFile out_;
    const machine::Machine& m_;
    uint64_t start_;
    uint64_t last_ = 0;
    uint32_t trackBytes_ = 0;
    bool closed_ = false;
    MidiParser parser_;
};

// ---- ALSA sequencer -------------------------------------------------------------

class AlsaMidi : public machine::MidiSink {
public:
    // Answers why not, when the port cannot be had.
    std::optional<std::string> Open(const std::string& target) {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            seq_ = nullptr;
            return "the ALSA sequencer cannot be opened";
        }
        snd_seq_set_client_name(seq_, "zubi");
        port_ = snd_seq_create_simple_port(seq_, "zubi MIDI out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        snd_seq_addr_t dest{};
        if (port_ < 0 || !FindAlsaPort(seq_, target, dest) ||
            snd_seq_connect_to(seq_, port_, dest.client, dest.port) < 0)
            return "no such ALSA port to connect to; --midi=list shows the ports";
        if (snd_midi_event_new(256, &encoder_) < 0) return "no MIDI encoder";
        return std::nullopt;
    }
    ~AlsaMidi() override { Close(); }

    void Byte(uint8_t byte) override {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (snd_midi_event_encode_byte(encoder_, byte, &ev) != 1) return;
        snd_seq_ev_set_source(&ev, port_);
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(seq_, &ev);
    }

    void Close() override {
        if (encoder_) snd_midi_event_free(encoder_);
        encoder_ = nullptr;
        if (seq_) snd_seq_close(seq_);
        seq_ = nullptr;
    }

private:
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
};

// ---- FluidSynth ---------------------------------------------------------------

constexpr size_t kSynthChunk = 512;
constexpr float kSynthLevel = 32767.0f;
// The music as loud as the chips are (about -21 LUFS for the game's sound,
// with its true peaks well below full scale), with any General MIDI
// soundfont: each sound at its loudness on the reference sound set
// (soundfont_level.h).  The synthesiser's gain is kHeadroom above kSynthGain,
// and each channel attenuates from there (the soundfont standard's
// attenuation goes down only).
constexpr int kHeadroom = 120;  // tenths of a decibel
constexpr double kSynthGain = 0.29;
constexpr int kMostAttenuation = 1440;  // centibels, the standard's limit

class SynthMidi : public machine::MidiSink, public machine::SoundSource {
public:
    SynthMidi(machine::Mixer& mixer, std::string soundfont, bool soundfontEffects)
        : mixer_(mixer), soundfont_(std::move(soundfont)), effects_(soundfontEffects) {}
    ~SynthMidi() override { Close(); }

    void Byte(uint8_t byte) override {
        // Without a sink the mix is not rendered, so nothing would be heard.
        if (!synth_ && !failed_ && mixer_.HasSink()) Start();
        // Every message is watched, heard or not, for what the program plays.
        MidiParser::Message msg{};
        const int got = parser_.Feed(byte, msg);
        const bool nowMt32 = got == 1 ? watch_.Channel(msg) : got == 2 && watch_.Sysex(parser_.Sysex());
        if (!synth_) return;
        if (nowMt32) StandInForMt32();
        const bool mt32 = watch_.Mt32();
        if (got == 2) {
            const auto& body = parser_.Sysex();
            if (mt32 && ForMt32(body)) return;
            fluid_synth_sysex(synth_, reinterpret_cast<const char*>(body.data()), static_cast<int>(body.size()),
                              nullptr, nullptr, nullptr, 0);
            applied_.fill(kUnset);  // a reset may have cleared the channels' settings
        }
        if (got != 1) return;
        const int ch = msg.status & 0x0F;
        switch (msg.status & 0xF0) {
            case 0x80: fluid_synth_noteoff(synth_, ch, msg.data1); break;
            case 0x90:
                Level(ch);
                fluid_synth_noteon(synth_, ch, msg.data1, msg.data2);
                break;
            case 0xA0: fluid_synth_key_pressure(synth_, ch, msg.data1, msg.data2); break;
            case 0xB0: fluid_synth_cc(synth_, ch, msg.data1, msg.data2); break;
            case 0xC0:
                fluid_synth_program_change(synth_, ch, mt32 ? kMt32ToGm[msg.data1] : msg.data1);
                // Its notes follow: its level is measured meanwhile.
                if (const int sound = SoundOf(ch); sound >= 0) levels_->Expect(sound);
                break;
            case 0xD0: fluid_synth_channel_pressure(synth_, ch, msg.data1); break;
            case 0xE0: fluid_synth_pitch_bend(synth_, ch, msg.data1 | (msg.data2 << 7)); break;
        }
    }

    void Render(int32_t* mix, size_t count, uint64_t) override {
        float left[kSynthChunk], right[kSynthChunk];
        while (count > 0) {
            const size_t n = std::min(count, kSynthChunk);
            fluid_synth_write_float(synth_, static_cast<int>(n), left, 0, 1, right, 0, 1);
            Narrow(left, right, n, width_);
            for (size_t i = 0; i < n; ++i) {
                mix[2 * i] += static_cast<int32_t>(std::lrint(left[i] * kSynthLevel));
                mix[2 * i + 1] += static_cast<int32_t>(std::lrint(right[i] * kSynthLevel));
            }
            mix += 2 * n;
            count -= n;
        }
    }

    void Close() override {
        levels_.reset();
        if (synth_) {
            mixer_.RemoveSource(this);
            delete_fluid_synth(synth_);
        }
        synth_ = nullptr;
        if (settings_) delete_fluid_settings(settings_);
        settings_ = nullptr;
        failed_ = true;  // no more bytes are played
    }

private:
    void Start() {
        RouteLibraryMessages();
        const std::string path = soundfont_.empty() ? DefaultSoundfont() : soundfont_;
        settings_ = new_fluid_settings();
        ConfigureSynth(settings_, effects_);
        fluid_settings_setnum(settings_, "synth.gain", kSynthGain * std::pow(10.0, kHeadroom / 200.0));
        synth_ = new_fluid_synth(settings_);
        if (!synth_ || path.empty() || fluid_synth_sfload(synth_, path.c_str(), 1) == FLUID_FAILED) {
            Message("no MIDI synthesiser: cannot load the soundfont " +
                    (path.empty() ? std::string("(none found)") : path));
            Close();
            return;
        }
        levels_ = std::make_unique<SoundfontLevelBook>(path, effects_);
        levels_->Expect(kDrumKitSound);  // channel 10's from the start
        width_ = StereoWidth(effects_);
        if (watch_.Mt32()) StandInForMt32();
        mixer_.AddSource(this);
    }

    // Before a note: the channel's effects, and its attenuation for the
    // sound it plays now, which brings that sound to its loudness on the
    // reference sound set.
    void Level(int ch) {
        int attenuation = kHeadroom;
        if (const int sound = SoundOf(ch); sound >= 0) {
            const int gain = levels_->Gain(sound);
            attenuation = std::clamp(kHeadroom - gain, 0, kMostAttenuation);
        }
        if (applied_[ch] == kUnset) PrepareChannel(synth_, ch, effects_);
        if (applied_[ch] != attenuation)
            fluid_synth_set_gen(synth_, ch, GEN_ATTENUATION, static_cast<float>(attenuation));
        applied_[ch] = attenuation;
    }

    // The sound a channel plays (soundfont_level.h), or -1 for none.
    int SoundOf(int ch) {
        fluid_preset_t* preset = fluid_synth_get_channel_preset(synth_, ch);
        if (!preset) return -1;
        return fluid_preset_get_banknum(preset) == 128 ? kDrumKitSound : fluid_preset_get_num(preset) & 127;
    }

    // The program plays an MT-32: its bend range, on every channel.
    void StandInForMt32() {
        for (int ch = 0; ch < 16; ++ch) fluid_synth_pitch_wheel_sens(synth_, ch, kMt32BendSemitones);
    }

    static constexpr int kUnset = -1;

    machine::Mixer& mixer_;
    std::string soundfont_;
    bool effects_;  // the soundfont's own effects, not a General MIDI module's
    double width_ = 1;
    std::unique_ptr<SoundfontLevelBook> levels_;
    std::array<int, 16> applied_ = [] {
        std::array<int, 16> a{};
        a.fill(kUnset);
        return a;
    }();  // each channel's attenuation, once its effects are set
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    bool failed_ = false;
    MidiParser parser_;
    Mt32Watch watch_;  // once it says MT-32, its sounds become their General MIDI neighbours
};

}  // namespace

std::string DefaultSoundfont() {
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                          "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
        std::error_code ec;
        if (std::filesystem::exists(p, ec)) return p;
    }
    return "";
}

std::optional<std::string> CheckSoundfont(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    char first = 0;
    if (!in || std::filesystem::is_directory(path) || !in.get(first))
        return "cannot read the soundfont " + path + (::access(path.c_str(), F_OK) != 0 ? ": no such file" : "");
    if (!fluid_is_soundfont(path.c_str())) return path + " is not a soundfont (SF2) file";
    return std::nullopt;
}

std::optional<std::string> ListMidiPorts(std::string& out) {
    RouteLibraryMessages();
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return "the ALSA sequencer cannot be opened";
    out = "MIDI ports of the ALSA sequencer (for --midi=alsa:CLIENT:PORT or --midi=alsa:NAME):\n";
    const auto ports = AlsaPorts(seq);
    for (const auto& p : ports) {
        char line[400];
        std::snprintf(line, sizeof line, "  %3d:%-3d  %-32s %s\n", p.client, p.port, p.portName.c_str(),
                      p.clientName.c_str());
        out += line;
    }
    if (ports.empty()) out += "  (none)\n";
    snd_seq_close(seq);
    return std::nullopt;
}

bool IsStandardMidiFileName(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".mid";
}

std::unique_ptr<machine::MidiSink> OpenMidiFile(const std::string& path, const machine::Machine& m) {
    if (IsStandardMidiFileName(path)) {
        auto smf = std::make_unique<SmfFile>(m);
        if (!smf->Open(path)) return nullptr;
        return smf;
    }
    auto midi = std::make_unique<MidiFile>();
    if (!midi->Open(path)) return nullptr;
    return midi;
}

std::unique_ptr<machine::MidiSink> OpenAlsaMidi(const std::string& target, std::string& why) {
    RouteLibraryMessages();
    auto midi = std::make_unique<AlsaMidi>();
    if (auto error = midi->Open(target)) {
        why = *error;
        return nullptr;
    }
    return midi;
}

std::unique_ptr<machine::MidiSink> MakeSynthMidi(machine::Mixer& mixer, const std::string& soundfont,
                                                 bool soundfontEffects) {
    return std::make_unique<SynthMidi>(mixer, soundfont, soundfontEffects);
}

}  // namespace host
