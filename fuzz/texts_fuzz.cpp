// SPDX-License-Identifier: MIT
// TEXTS.DAT through ShowTextSection, with a key typed at every tick for the
// page prompts.
#include "common/fuzz_pc.h"
#include "common/program.h"
#include "support/textview.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnterScratchDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteFile("TEXTS.DAT", data, size);
    fuzz::RunSetup setup;
    setup.commandTail = "/auto /?";
    setup.keys = {fuzz::Key("Space"), fuzz::Key("a"), fuzz::Key("Enter")};
    const int code = fuzz::RunProgram(setup, [] {
        fuzz::StartServices();
        support::ShowTextSection("help");
        support::ShowTextSection("disclaimer");
        support::ShowTextSection("HELP");
        support::ShowTextSection("");
    });
    fuzz::ExpectNamedExit(code);
    return 0;
}
