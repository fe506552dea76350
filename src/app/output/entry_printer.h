#pragma once

#include <string>

#include "core/entry/log_entry.h"
#include "core/session/session_state.h"

namespace tessly::app {

class OutputSink;
class Palette;

// The switches that shape an entry's text.
struct PrintOptions {
    bool no_color = false;
    bool blocks = false;        // --blocks: expand CHANNEL_DATA, SDP, codec blocks, dial strings
    bool session = false;       // --session: the tracked session annotation
    bool line_numbers = false;  // --line-numbers
};

// Appends the lines of one entry to `out`: the entry line (time, level,
// channel UUID, classification, message), then the session annotation, the
// warnings and the attached lines or their structured expansion.
void render_entry(std::string& out, const PrintOptions& options, const core::LogEntry& entry,
                  const core::SessionView* view);

// Renders the entry and writes it with one write.
void print_entry(const PrintOptions& options, OutputSink& sink, const core::LogEntry& entry,
                 const core::SessionView* view);

}  // namespace tessly::app
