// SPDX-License-Identifier: MIT
// The sound unit: one device chosen at start-up, the tone operations and
// drivers, the AdLib driver, the MIDI interface and the music player.
#pragma once

#include "sound/adlib.h"
#include "sound/device.h"
#include "sound/drivers.h"
#include "sound/midi.h"
#include "sound/music.h"
