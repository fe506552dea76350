#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/files/log_source.h"
#include "app/output/entry_printer.h"
#include "app/query/entry_filter.h"
#include "app/query/run_tally.h"

namespace tessly::app {

class OutputSink;

// `search`, `read` and `tail`: builds the filter, opens the input and feeds
// every entry through the printer. Errors are thrown (Error: status 1,
// UsageError: status 2); a closed output pipe ends the run quietly.
void run_query(const Cli& cli, OutputSink& sink);

// The printer switches of a query command.
PrintOptions print_options(const Cli& cli, const FilterArgs& args);

// One input of a scan and the name it is shown under.
struct ScanSource {
    std::string name;
    std::unique_ptr<LogSource> lines;
};

// Reads the sources in order as one stream of entries and hands each to the
// context printer. A closed output pipe stops the reading, not the run.
RunTally scan(OutputSink& sink, std::vector<ScanSource> sources, const EntryFilter& filter,
              const PrintOptions& options, const FilterArgs& args, std::size_t after,
              std::size_t before);

}  // namespace tessly::app
