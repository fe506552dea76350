#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/files/log_source.h"
#include "app/output/print_options.h"
#include "app/query/entry_filter.h"
#include "app/query/run_tally.h"

namespace tessly::app {

class OutputSink;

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
