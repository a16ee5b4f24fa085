// SPDX-License-Identifier: MIT
// The PC speaker: port 0x61 bit 0 gates timer channel 2, bit 1 lets its
// output reach the speaker.  While both are set the speaker sounds channel
// 2's square wave, 1,193,182 Hz over the channel's count.  The other bits of
// port 0x61 read back as they were written.
//
// The timer tells the speaker what channel 2 does; the speaker hands the
// gate bit on to the timer.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/mixer.h"
#include "machine/pit.h"
#include "machine/ports.h"

namespace machine {

class Speaker : public PortDevice, public SoundSource, public Channel2Watcher {
public:
    static constexpr uint16_t kPort = kSpeakerPort;
    Speaker(Machine& m, Mixer& mixer, Pit& timer);
    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;
    void Channel2Changed(const Channel2State& state) override;
    void Render(int32_t* mix, size_t count, uint64_t first) override;

    bool Sounding() const { return channel2_.gate && (port61_ & 2); }

private:
    Machine& m_;
    Mixer& mixer_;
    Pit& timer_;
    uint8_t port61_ = 0;
    Channel2State channel2_;
    StepWave wave_;
};

}  // namespace machine
