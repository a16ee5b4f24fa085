// SPDX-License-Identifier: MIT
#include "host/session.h"
#include "machine/gameport.h"

namespace host {

// Every machine has its game port; the stick on it is whatever the front end
// or the input script sets in the machine's stick state.
void InstallGamePort(machine::Machine& m, const Options&) { m.Add<machine::GamePort>(m); }

}  // namespace host
