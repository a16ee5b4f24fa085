// SPDX-License-Identifier: MIT
// zubi in a web page: the page's script calls main with the host options and
// program switches that its form (or the page's address) gives.
#include <cstdio>

#include "host/run/session.h"
#include "host/web/web_frontend.h"
#include "host/web/web_page.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    host::Options options;
    int code = 0;
    if (auto error = host::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "zubi: %s\n", error->c_str());
        code = host::kBadOptionExit;
    } else if (options.help) {
        std::fputs(host::HostHelp().c_str(), stderr);
    } else if (options.version) {
        std::fprintf(stderr, "zubi %s\n", ZUBI_VERSION);
    } else {
        code = host::RunSession(options, &shell::Main, host::web::PageParts());
    }
    std::fflush(stderr);
    host::web::page::Ended(code);
    return code;
}
