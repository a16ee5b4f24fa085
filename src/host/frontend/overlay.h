// SPDX-License-Identifier: MIT
// Signs of what the host did, over the picture: the pause (the Pause key's
// or the window's lost focus) and the volume.  They are the front end's
// alone: drawn over the picture it shows, never into the picture the
// machine renders, so that no snapshot (--snap, F12) and nothing the
// program reads holds them.  The volume's sign stands for two seconds and
// fades; a pause's stands while the pause lasts and fades when it ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/frontend/window_fit.h"

namespace host {

struct Sign {
    enum class Kind { None, Paused, FocusPaused, Volume } kind = Kind::None;
    int volume = 0;  // with Volume: 0 to 100
    int alpha = 0;   // 0 (gone) to 255 (full)
};

class Signs {
public:
    static constexpr uint64_t kVolumeNs = 2000000000;
    static constexpr uint64_t kFadeNs = 500000000;

    void Volume(int volume, uint64_t now);
    // The pause as it is now (Paused, FocusPaused or None).
    void Pause(Sign::Kind pause, uint64_t now);
    // What is shown at `now`.
    Sign At(uint64_t now) const;

private:
    int volume_ = 0;
    uint64_t volumeUntil_ = 0;
    Sign::Kind pause_ = Sign::Kind::None;
    Sign::Kind lastPause_ = Sign::Kind::None;  // the pause that ended, while it fades
    uint64_t pauseEnded_ = 0;
};

// The window's words of a sign ("PAUSED", "VOLUME 70%"), and the
// terminal's status line ("zubi: volume 70%").
std::string SignText(const Sign& s);
std::string StatusText(const Sign& s);

// The sign as rectangles over the picture's place `picture`: its box first,
// then the pixels of its letters and of the volume's bar.
std::vector<window::Rect> SignRects(const Sign& s, const window::Rect& picture);
// The colours of the box and of the letters (as 0xRRGGBB), both outside the
// picture's 16, so that a test can tell the sign from the picture.
inline constexpr uint32_t kSignBox = 0x101828;
inline constexpr uint32_t kSignInk = 0xF0F0F0;

}  // namespace host
