#include "host/session.h"

namespace host {

void InstallSound(machine::Machine&, const Options&) {}
void ShutdownSound() {}

}  // namespace host
