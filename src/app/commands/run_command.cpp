/*
 * Hands the parsed command to its handler by switching on cli.command. Only search and read also
 * receive the notes stream; the other handlers write to `out` alone. Each case returns the
 * handler's result directly, and anything a handler throws passes through unchanged to the caller.
 */
#include "app/commands/run_command.h"

#include "app/commands/complete_date_command.h"
#include "app/commands/completions_command.h"
#include "app/commands/list_command.h"
#include "app/commands/monitor_command.h"
#include "app/commands/read_command.h"
#include "app/commands/search_command.h"
#include "app/commands/tail_command.h"

namespace tessly::app {

void run_command(const Cli& cli, OutputSink& out, std::ostream& notes) {
    switch (cli.command) {
        case Command::List:
            return list_command(cli, out);
        case Command::Search:
            return search_command(cli, out, notes);
        case Command::Read:
            return read_command(cli, out, notes);
        case Command::Tail:
            return tail_command(cli, out);
        case Command::Monitor:
            return monitor_command(cli, out);
        case Command::Completions:
            return completions_command(cli, out);
        case Command::DateCandidates:
            return complete_date_command(cli, out);
    }
}

}  // namespace tessly::app
