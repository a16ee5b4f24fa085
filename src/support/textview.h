// SPDX-License-Identifier: MIT
// The viewer of the help and disclaimer sections of TEXTS.DAT.
#pragma once

#include "platform/platform.h"

namespace support {

// Pages the section NAME of TEXTS.DAT to the console, waiting for a key at
// every "****" line.  A missing section shows nothing.
void ShowTextSection(const platform::Text& name);

}  // namespace support
