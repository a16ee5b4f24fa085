// SPDX-License-Identifier: MIT
// zubi in a web page: the page's script calls main with the host options and
// program switches that its form (or the page's address) gives.
#include <emscripten.h>

#include <cstdio>

#include "host/web.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    host::Options options;
    int code = 0;
    if (auto error = host::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "zubi: %s\n", error->c_str());
        code = 64;
    } else if (options.help) {
        std::fputs(host::HostHelp().c_str(), stderr);
    } else if (options.version) {
        std::fprintf(stderr, "zubi %s\n", ZUBI_VERSION);
    } else {
        code = host::web::Run(options, &shell::Main);
    }
    std::fflush(stderr);
    EM_ASM({ Zubi.ended($0); }, code);
    return code;
}
