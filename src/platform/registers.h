// SPDX-License-Identifier: MIT
// The processor registers as the program hands them to an interrupt
// service: the machine's own record.
#pragma once

#include "machine/registers.h"

namespace platform {

using machine::Registers;

}  // namespace platform
