#include "host/frontend.h"

namespace host {

// Until the window front end is built, no window is offered.
bool WindowAvailable() { return false; }
std::unique_ptr<FrontEnd> MakeWindowFrontEnd(const Options&, machine::Machine&) { return nullptr; }

}  // namespace host
