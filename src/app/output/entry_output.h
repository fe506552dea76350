#pragma once

#include <memory>

#include "app/output/print_options.h"
#include "app/query/scan_sink.h"

namespace tessly::app {

class OutputSink;

// The sink that shows the entries of `search`, `read` and `tail` on `out`, in the format the
// options ask for.
std::unique_ptr<ScanSink> entry_output(const PrintOptions& options, OutputSink& out);

}  // namespace tessly::app
