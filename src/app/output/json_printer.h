#pragma once

#include <string>
#include <string_view>

#include "app/output/json_entry.h"
#include "app/query/scan_sink.h"

namespace tessly::app {

class OutputSink;

// The --json output of `search`, `read` and `tail`: one JSON object per entry shown, one per
// line (JSON Lines), in scan order. Group breaks and file or date changes are not lines of their
// own: each object names its file, and context entries carry "context": true. No colour.
class JsonPrinter final : public ScanSink {
  public:
    // `with_session`: write each entry's session (--session; `tail` always). `file`: the display
    // name of the input when the scan does not tell it (`tail`).
    JsonPrinter(OutputSink& out, bool with_session, std::string file = {})
        : out_(out), with_session_(with_session), file_(std::move(file)) {}

    void matched(const core::LogEntry& entry, const core::SessionView* view) override;
    void context(const core::LogEntry& entry, const core::SessionView* view) override;
    void file_changed(std::string_view name, std::uint64_t first_line) override {
        file_.assign(name);
        first_line_ = first_line;
    }
    void end(const ScanEnd& end) override;

  private:
    void print(const core::LogEntry& entry, const core::SessionView* view, bool context);

    OutputSink& out_;
    bool with_session_;
    std::string file_;
    std::uint64_t first_line_ = 1;  // of that input, in the entries' count of lines
    std::string text_;              // one object, reused
};

}  // namespace tessly::app
