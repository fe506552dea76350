/*
 * Sets colour from --color through `use_color` and copies the other three switches from the filter
 * arguments.
 */
#include "app/output/print_options.h"

#include "app/output/color.h"

namespace tessly::app {

PrintOptions print_options(const Cli& cli, const FilterArgs& args) {
    PrintOptions o;
    o.color = use_color(cli.color_choice());
    o.blocks = args.blocks;
    o.session = args.session;
    o.line_numbers = args.line_numbers;
    return o;
}

}  // namespace tessly::app
