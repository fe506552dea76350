#include "app/commands/completions_command.h"

#include "app/cli/completions.h"
#include "app/cli/option_table.h"
#include "app/output/output_sink.h"

namespace tessly::app {

void completions_command(const Cli& cli, OutputSink& out) {
    Cli scratch;  // the table's options bind to a record; the script reads only their names
    out.write(completion_script(cli.shell, program_spec(scratch)));
}

}  // namespace tessly::app
