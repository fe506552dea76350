/*
 * Turns scan events into JSON Lines. Matched and context entries both go through `print`, which
 * renders one object with the current file and its first line into the reused `text_` and writes
 * it to the sink.
 */
#include "app/output/json_printer.h"

#include "app/output/output_sink.h"

namespace tessly::app {

void JsonPrinter::matched(const core::LogEntry& entry, const core::SessionView* view) {
    print(entry, view, false);
}

void JsonPrinter::context(const core::LogEntry& entry, const core::SessionView* view) {
    print(entry, view, true);
}

void JsonPrinter::end(const ScanEnd&) {
    out_.flush();
}

void JsonPrinter::print(const core::LogEntry& entry, const core::SessionView* view, bool context) {
    text_.clear();
    JsonEntryOptions options;
    options.file = file_;
    options.first_line = first_line_;
    // Without --session the renderer gets null, so no session is written even when the scan
    // supplies one.
    options.session = with_session_ ? view : nullptr;
    options.context = context;
    render_json_entry(text_, entry, options);
    out_.write(text_);
}

}  // namespace tessly::app
