#include "host/session.h"

namespace host {

void InstallGamePort(machine::Machine&, const Options&) {}

}  // namespace host
