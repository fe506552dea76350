#pragma once

#include <string>
#include <string_view>

#include "app/output/print_options.h"
#include "core/entry/log_entry.h"
#include "core/session/session_state.h"

namespace tessly::app {

class OutputSink;
class Palette;

// Appends the lines of one entry to `out`: the entry line (time, level,
// channel UUID, classification, message), then the session annotation, the
// warnings and the attached lines or their structured expansion. Line numbers are shown
// counted from `first_line`, the number the entry's file starts at in the entry's count.
void render_entry(std::string& out, const PrintOptions& options, const core::LogEntry& entry,
                  const core::SessionView* view, std::uint64_t first_line = 1);

// Appends a marker line, "── " and `text` dimmed: the name of the file or the date that the
// entries after it come from.
void render_marker(std::string& out, const PrintOptions& options, std::string_view text);

// Renders the entry and writes it with one write.
void print_entry(const PrintOptions& options, OutputSink& sink, const core::LogEntry& entry,
                 const core::SessionView* view);

}  // namespace tessly::app
