#pragma once

#include <cstdint>
#include <iosfwd>

#include "app/cli/cli.h"
#include "app/files/time_seek.h"

namespace tessly::app {

class OutputSink;

// `tessly search`: the files of a date range (or --file), a confirmation
// before very large scans, the prescan, related legs, the scan with context,
// then the notes and summaries on `notes` (with the question, standard error). With --from,
// plain files of at least `seek_min_size` bytes are entered by a time seek (see
// app/files/time_seek.h).
void search_command(const Cli& cli, OutputSink& out, std::ostream& notes,
                    std::uint64_t seek_min_size = kTimeSeekMinSize);

// The byte count above which a search asks first: TESSLY_CONFIRM_SIZE, or
// 1 GiB. An unusable value throws UsageError.
std::uint64_t confirm_threshold(const char* value);

}  // namespace tessly::app
