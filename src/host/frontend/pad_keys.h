// SPDX-License-Identifier: MIT
// A gamepad as keys: each button pressed does what it is bound to, and
// without /joy the cross and the left stick steer as the arrow keys do, A or
// Start is Enter, B or Back is Esc.  With /joy the pad is the game's
// analogue stick (the game port), and only the player's own bindings of its
// buttons act as keys.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/run/bindings.h"

namespace host {

// Whether the program's command tail holds the switch /joy, as the program
// reads its switches: whole words, in any letter case.
bool JoySwitchGiven(std::string_view commandTail);

struct PadState {
    uint32_t buttons = 0;  // bit i: PadButton i is down
    int x = 0, y = 0;      // the left stick, -32768 to 32767
};

class PadKeys {
public:
    PadKeys(const Bindings& bindings, bool joy) : bindings_(bindings), joy_(joy) {}
    // Takes the pad's state now and appends the actions of what was
    // pressed since the last: a button's, or a direction the stick was
    // pushed to.  A pad that is gone is the state of nothing pressed.
    void Update(const PadState& s, std::vector<Action>& out);

    // How far the stick goes before it steers, and how far back it must
    // come before it steers again.
    static constexpr int kSteer = 16384;
    static constexpr int kRest = 8192;

private:
    const Bindings& bindings_;
    bool joy_;
    uint32_t buttons_ = 0;
    int direction_ = -1;  // the stick's: an Action (Up to Right), -1 none
};

}  // namespace host
