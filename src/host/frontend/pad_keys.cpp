// SPDX-License-Identifier: MIT
#include "host/frontend/pad_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace host {

bool JoySwitchGiven(std::string_view tail) {
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && static_cast<unsigned char>(tail[i]) <= 32) ++i;
        const size_t start = i;
        while (i < tail.size() && static_cast<unsigned char>(tail[i]) > 32) ++i;
        const std::string_view word = tail.substr(start, i - start);
        if (word.size() == 4 && word[0] == '/' && std::tolower(static_cast<unsigned char>(word[1])) == 'j' &&
            std::tolower(static_cast<unsigned char>(word[2])) == 'o' &&
            std::tolower(static_cast<unsigned char>(word[3])) == 'y')
            return true;
    }
    return false;
}

void PadKeys::Update(const PadState& s, std::vector<Action>& out) {
    const uint32_t pressed = s.buttons & ~buttons_;
    buttons_ = s.buttons;
    for (int b = 0; b < kPadButtons; ++b) {
        if (!(pressed & (1u << b))) continue;
        const PadButton button = static_cast<PadButton>(b);
        if (const auto a = bindings_.Find(PadOf(button))) out.push_back(*a);
        else if (!joy_)
            if (const auto d = PadDefault(button)) out.push_back(*d);
    }
    if (joy_) return;
    // The stick steers towards the axis it is pushed furthest along, once
    // it is pushed past kSteer; it steers anew when it turns to another
    // direction or has come back to rest.
    const int ax = std::abs(s.x), ay = std::abs(s.y);
    int direction = direction_;
    if (std::max(ax, ay) < kRest) direction = -1;
    else if (std::max(ax, ay) >= kSteer)
        direction = static_cast<int>(ax > ay ? (s.x < 0 ? Action::Left : Action::Right)
                                             : (s.y < 0 ? Action::Up : Action::Down));
    if (direction != direction_ && direction >= 0) out.push_back(static_cast<Action>(direction));
    direction_ = direction;
}

}  // namespace host
