// Writes tessly(1) for the build: man_page OUTPUT DATE DOC_DIR
#include <fstream>
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/man_page.h"
#include "app/cli/option_table.h"

// Returns 2 on a wrong argument count and 1 when the page cannot be written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: man_page OUTPUT DATE DOC_DIR\n";
        return 2;
    }
    tessly::app::Cli cli;
    const std::string page =
        tessly::app::man_page(tessly::app::program_spec(cli), {argv[2], argv[3]});
    std::ofstream out(argv[1], std::ios::binary);
    out << page;
    // Closing before the check lets a failed final flush show up as a write error too.
    out.close();
    if (!out) {
        std::cerr << "man_page: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
