/*
 * Renders scan events as text into the sink. Entries go through `render_entry` with the current
 * input's first line, file and date changes become marker lines, and "--" separates groups. One
 * string is reused for every piece, and `end` flushes the sink.
 */
#include "app/output/text_printer.h"

#include "app/output/output_sink.h"

namespace tessly::app {

void TextPrinter::matched(const core::LogEntry& entry, const core::SessionView* view) {
    print(entry, view);
}

void TextPrinter::context(const core::LogEntry& entry, const core::SessionView* view) {
    print(entry, view);
}

void TextPrinter::group_break() {
    out_.write("--\n");
}

void TextPrinter::file_changed(std::string_view name, std::uint64_t first_line) {
    // Stored before the marker, so the entries after it render with the new input's first line.
    first_line_ = first_line;
    marker(name);
}

void TextPrinter::date_changed(std::string_view date) {
    marker(date);
}

void TextPrinter::end(const ScanEnd&) {
    out_.flush();
}

void TextPrinter::print(const core::LogEntry& entry, const core::SessionView* view) {
    text_.clear();
    render_entry(text_, options_, entry, view, first_line_);
    out_.write(text_);
}

void TextPrinter::marker(std::string_view text) {
    text_.clear();
    render_marker(text_, options_, text);
    out_.write(text_);
}

}  // namespace tessly::app
