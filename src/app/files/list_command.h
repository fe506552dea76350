#pragma once

#include <filesystem>

namespace tessly::app {

class OutputSink;

// `tessly list`: one line per log file with its date label, size and name.
void list_command(const std::filesystem::path& dir, OutputSink& out);

}  // namespace tessly::app
