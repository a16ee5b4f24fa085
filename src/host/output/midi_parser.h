// SPDX-License-Identifier: MIT
// The MIDI interface's byte stream cut into whole messages, for every end of
// it that plays or stores messages: the synthesiser, the ALSA port, the
// Standard MIDI File and the web page.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Cuts the byte stream into channel messages and system exclusive messages,
// as a MIDI receiver does: running status, real-time bytes anywhere, data
// bytes with no status before them ignored.
class MidiParser {
public:
    struct Message {
        uint8_t status, data1, data2;
    };
    // Answers 1 when `byte` completes a channel message, 2 when it completes
    // a system exclusive message (Sysex() then holds its body), else 0.
    int Feed(uint8_t byte, Message& out) {
        if (byte >= 0xF8) return 0;
        if (byte == 0xF0) {
            inSysex_ = true;
            sysex_.clear();
            status_ = 0;
            return 0;
        }
        if (byte == 0xF7) {
            const bool was = inSysex_;
            inSysex_ = false;
            return was ? 2 : 0;
        }
        if (inSysex_) {
            if (!(byte & 0x80)) {
                sysex_.push_back(byte);
                return 0;
            }
            inSysex_ = false;  // an unfinished message is dropped
        }
        if (byte & 0x80) {
            status_ = byte < 0xF0 ? byte : 0;  // system common ends running status
            count_ = 0;
            return 0;
        }
        if (status_ == 0) return 0;
        data_[count_++] = byte;
        const int need = (status_ & 0xE0) == 0xC0 ? 1 : 2;  // program, channel pressure
        if (count_ < need) return 0;
        count_ = 0;
        out = {status_, data_[0], need == 2 ? data_[1] : uint8_t{0}};
        return 1;
    }
    const std::vector<uint8_t>& Sysex() const { return sysex_; }
    // The bytes of a channel message: 2 for a program change or channel
    // pressure, else 3.
    static int Size(const Message& m) { return (m.status & 0xE0) == 0xC0 ? 2 : 3; }

private:
    uint8_t status_ = 0;
    uint8_t data_[2] = {0, 0};
    int count_ = 0;
    bool inSysex_ = false;
    std::vector<uint8_t> sysex_;
};

}  // namespace host
