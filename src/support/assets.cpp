// SPDX-License-Identifier: MIT
#include "support/assets.h"

namespace shell {

// Defines the shared asset blocks, empty, and the font pointer, null, until loading.
support::DataBlock MapBlock;
support::DataBlock MapTilesBlock;
support::DataBlock SpritesBlock;

video::Font* GameFont = nullptr;

}  // namespace shell
