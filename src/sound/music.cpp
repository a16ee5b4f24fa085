// SPDX-License-Identifier: MIT
#include "sound/music.h"

#include "sound/device.h"
#include "sound/drivers.h"
#include "sound/midi.h"
#include "support/datafile.h"

namespace sound {

using platform::Text;

// A piece becomes a linked list of tracks on the heap, which MusicLoad reads and rewinds.
// MusicStep counts down to the next row and then lets each playing track whose wait has run out
// read events until one sets a new wait or ends it. Notes leave as MIDI messages or through
// PlayTone, as MidiClass decides.
Music Theme;

namespace {

constexpr uint8_t kEndEvent = 0x00;

struct MusicFile {
    uint16_t handle;
    Text name;  // NAME.DAT, for the fatal stop's place
};

// A short read is fatal with error 100 even when DOS reports success, so callers can use the whole
// buffer unchecked.
void ReadBytes(MusicFile& file, void* buffer, uint16_t count) {
    uint16_t done = 0;
    support::CheckFile(platform::DosRead(file.handle, buffer, count, done), "reading", file.name);
    if (done != count) support::FileError(100, "reading", file.name);
}

// Stored channels below 10 are played one up, 9 wrapping to 0.
uint8_t PlayedChannel(uint8_t stored) { return stored < 10 ? static_cast<uint8_t>((stored + 1) % 10) : stored; }

MusicTrack* TrackLoad(MusicFile& file) {
    MusicTrack* track = platform::New<MusicTrack>();
    uint8_t header[4];
    ReadBytes(file, header, 4);
    track->channel = PlayedChannel(header[0]);
    track->instrument = header[1];
    track->length = static_cast<uint16_t>(header[2] | (header[3] << 8));
    track->data = static_cast<uint8_t*>(platform::GetMem(track->length));
    ReadBytes(file, track->data, track->length);
    return track;
}

void EndNote(const MusicTrack& t) {
    if (MidiClass) MidiMessage3(kMidiNoteOff, t.channel, t.note, 0);
    else PlayTone(t.channel, 0, 0, 0);
}

void StartNote(const MusicTrack& t) {
    if (MidiClass) MidiMessage3(kMidiNoteOn, t.channel, t.note, VelocityOfVolume[t.volume]);
    else
        PlayTone(t.channel, NoteFrequency(t.note), static_cast<uint8_t>(t.volume),
                 static_cast<uint16_t>(255 - t.instrument));
}

void TrackRestart(MusicTrack* t) {
    if (t == nullptr) return;
    // TrackStep decrements before it tests, so 1 makes the first row read events at once.
    t->wait = 1;
    t->volume = 15;
    t->playing = true;
    t->position = t->data;
    t->note = 0;
    if (MidiClass) {
        MidiNotesOff(t->channel);
        MidiMessage2(kMidiProgram, t->channel, PatchByte(t->instrument));
    } else {
        PlayTone(t->channel, 0, 0, 0);
    }
    TrackRestart(t->next);
}

// The next event byte; the end of the track's data reads as the end event,
// so that data without one never leads past the block.
uint8_t NextByte(MusicTrack& t) {
    if (t.position >= t.data + t.length) return kEndEvent;
    return *t.position++;
}

void TrackStep(MusicTrack* t) {
    if (t == nullptr) return;
    // A stopped track is skipped before the decrement, so its wait of 0 never wraps to 255.
    if (t->playing && --t->wait == 0) {
        if (t->note != 0) EndNote(*t);  // note keeps its value: a later rest ends it again, harmlessly
        for (;;) {
            const uint8_t event = NextByte(*t);
            const uint8_t a = event & 0x3F;
            // Tested before the switch, where it would count as a rest of 0 rows.
            if (event == kEndEvent) {
                t->wait = 0;
                t->playing = false;
                break;
            }
            // The top two bits choose the event and the low six carry its value: 0x44 then 60
            // holds note 60 for 4 rows, 0x8C sets volume 12, and codes from 0xC0 up are skipped.
            switch (event >> 6) {
                case 0: t->wait = a; break;  // rest
                case 1: {                    // note, then its note byte
                    if (t->position >= t->data + t->length) {
                        t->wait = 0;
                        t->playing = false;
                        break;
                    }
                    t->wait = a;
                    t->note = NextByte(*t);
                    StartNote(*t);
                    break;
                }
                // The mask keeps volume within the 16 entries of VelocityOfVolume.
                case 2: t->volume = a & 0x0F; break;
                default: break;
            }
            if (!t->playing || t->wait > 0) break;
        }
    }
    TrackStep(t->next);
}

bool AnyPlaying(const MusicTrack* t) {
    for (; t != nullptr; t = t->next)
        if (t->playing) return true;
    return false;
}

void TrackFree(MusicTrack* t) {
    if (t == nullptr) return;
    // The link is read first, because it goes with the track when that is disposed of.
    MusicTrack* next = t->next;
    platform::FreeMem(t->data, t->length);
    platform::Dispose(t);
    TrackFree(next);
}

}  // namespace

void MusicLoad(Music& music, const Text& name) {
    MusicFile file{0, support::DataFileName(name)};
    support::CheckFile(platform::DosOpen(file.name, platform::kOpenReadWrite, file.handle), "opening", file.name);

    uint8_t head[2];
    ReadBytes(file, head, 2);
    music.trackCount = head[0];
    // A tempo of 0 is read as 1, the slowest.
    music.rowSteps = static_cast<uint16_t>(900 / (head[1] == 0 ? 1 : head[1]));
    // At least one track is always read.
    music.tracks = TrackLoad(file);
    MusicTrack* last = music.tracks;
    for (uint8_t i = 1; i < music.trackCount; ++i) {
        last->next = TrackLoad(file);
        last = last->next;
    }
    support::CheckFile(platform::DosClose(file.handle), "closing", file.name);
    // This already sends to the device, so MidiClass must be settled before a piece is loaded.
    MusicRestart(music);
}

void MusicRestart(Music& music) {
    music.countdown = 0;
    TrackRestart(music.tracks);
}

// A tempo of 10 gives rowSteps 90, so a row starts on every 91st call. Between rows the answer is
// true without a look at the tracks; false comes only from a row step that leaves none playing.
bool MusicStep(Music& music) {
    if (music.countdown > 0) {
        --music.countdown;
        return true;
    }
    music.countdown = music.rowSteps;
    TrackStep(music.tracks);
    return AnyPlaying(music.tracks);
}

void MusicFree(Music& music) {
    TrackFree(music.tracks);
    // With the list empty, a second free finds nothing to release.
    music.tracks = nullptr;
}

}  // namespace sound
