#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/files/log_source.h"
#include "app/output/print_options.h"
#include "app/query/entry_filter.h"
#include "app/query/entry_scan.h"
#include "app/query/run_tally.h"
#include "app/query/scan_sink.h"

namespace tessly::app {

class OutputSink;

// One input of a scan and the name it is shown under.
struct ScanSource {
    std::string name;
    std::unique_ptr<LogSource> lines;
};

struct ScanSettings {
    ContextWindow window;
    bool session = false;       // track sessions: each entry comes with its view
    bool unclassified = false;  // record orphan lines for the summary
    // Let the stream skip, unbuilt, the entries that cannot match (`EntryFilter::gate`): only
    // when nothing but the matches is looked at. Sessions tracked, or a sink that sees every
    // entry, turn it off.
    bool skip_unmatchable = false;
    // Worker threads that read the inputs after the first ahead of their turn (`ReadAhead`);
    // none reads everything on the scan's thread. Only for inputs that end (files, not
    // followers).
    unsigned read_ahead = 0;
};

// Reads the sources in order as one stream of entries, tracks their sessions when asked,
// decides each entry (`EntryScan`) and tells `sink`. A closed output pipe stops the reading,
// not the run; other write errors propagate.
RunTally scan(ScanSink& sink, std::vector<ScanSource> sources, const EntryFilter& filter,
              const ScanSettings& settings);

// `scan` of one source.
RunTally scan_one(ScanSink& sink, ScanSource source, const EntryFilter& filter,
                  const ScanSettings& settings);

// What shows the matches of `search` and `read` on `out`: JSON Lines with --json, else text
// (`entry_output`).
std::unique_ptr<ScanSink> query_printer(OutputSink& out, const PrintOptions& options,
                                        const FilterArgs& args);

// The scan of `search` and `read`: the matches shown (`entry_output`) with `context` around
// them, or, with --stats, only tallied (the tally's `field_spans`).
RunTally scan_query(OutputSink& out, std::ostream& notes, std::vector<ScanSource> sources,
                    const EntryFilter& filter, const PrintOptions& options, const FilterArgs& args,
                    ContextWindow context, unsigned read_ahead = 0);

}  // namespace tessly::app
