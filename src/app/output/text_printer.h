#pragma once

#include <string>
#include <string_view>

#include "app/output/entry_printer.h"
#include "app/query/scan_sink.h"

namespace tessly::app {

class OutputSink;

// The text output of `search`, `read` and `tail`: each entry as the entry printer renders it,
// "--" between groups, and a marker line ("── freeswitch.log", "── 2024-03-05") before the
// first entry of another file or day.
class TextPrinter final : public ScanSink {
  public:
    TextPrinter(const PrintOptions& options, OutputSink& out) : options_(options), out_(out) {}

    void matched(const core::LogEntry& entry, const core::SessionView* view) override;
    void context(const core::LogEntry& entry, const core::SessionView* view) override;
    void group_break() override;
    void file_changed(std::string_view name, std::uint64_t first_line) override;
    void date_changed(std::string_view date) override;
    void end(const ScanEnd&) override;

  private:
    void print(const core::LogEntry& entry, const core::SessionView* view);
    void marker(std::string_view text);

    PrintOptions options_;
    std::uint64_t first_line_ = 1;  // of the input the entries shown now come from
    OutputSink& out_;
    std::string text_;  // one entry's text, reused
};

}  // namespace tessly::app
