#include "host/session.h"

namespace host {

void InstallVideo(machine::Machine&, const Options&) {}
bool SavePng(machine::Machine&, const std::string&) { return false; }

}  // namespace host
