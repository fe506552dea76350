#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessly::app {

class OutputSink;

// `monitor --dump`: reads the newest rotated file and the active log once,
// builds the call table and writes its rows to `out`, one line each, the
// nine cells separated by tabs. Rows are never expired here. Throws Error
// when the active log cannot be read; a closed pipe ends it quietly.
void run_dump(const std::filesystem::path& dir, const std::filesystem::path& active_log,
              const std::optional<std::string>& context, OutputSink& out);

}  // namespace tessly::app
