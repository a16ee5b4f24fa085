#include "host/frontend.h"

namespace host {

std::unique_ptr<FrontEnd> MakeTerminalFrontEnd(const Options&, machine::Machine&) { return nullptr; }

}  // namespace host
