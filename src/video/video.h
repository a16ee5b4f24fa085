// SPDX-License-Identifier: MIT
// The video unit: adapter and mode, picture buffers and primitives,
// sprites, font and text.
#pragma once

#include "video/font.h"
#include "video/mode.h"
#include "video/picture.h"
#include "video/sprites.h"
