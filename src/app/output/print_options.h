#pragma once

#include "app/cli/cli.h"

namespace tessly::app {

// The switches that shape an entry's text.
struct PrintOptions {
    bool color = true;          // ANSI colours
    bool blocks = false;        // --blocks: expand CHANNEL_DATA, SDP, codec blocks, dial strings
    bool session = false;       // --session: the tracked session annotation
    bool line_numbers = false;  // --line-numbers
};

// The switches of a query command: colour as --color and the terminal decide, the rest from
// its filter options.
PrintOptions print_options(const Cli& cli, const FilterArgs& args);

}  // namespace tessly::app
