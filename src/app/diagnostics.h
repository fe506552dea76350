#pragma once

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>
#include <vector>

namespace tessly::app {

// Diagnostics go to standard error through spdlog, one logger per target
// ("tessly::files", "tessly::pager", ...). Each line shows the level and the
// target before the message.
//
// TESSLY_LOG sets the filter: a level (trace, debug, info, warn, error, off),
// optionally followed by target=level pairs, comma separated, e.g.
// "warn,tessly::files=debug". The default is warn.
// TESSLY_LOG_STYLE sets the style: auto (colour on a terminal, unless NO_COLOR is set and not
// empty), always, never.
void init_diagnostics();

// The logger for a target; created on first use with the configured level.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// While a full-screen display owns the terminal, diagnostics written to it
// would land in the middle of the picture: `hold_diagnostics` keeps them (the
// latest 200) and `release_diagnostics` writes them out once the terminal is
// given back.
void hold_diagnostics();
void release_diagnostics();

// A diagnostic kept back to be written later, and the logger it was logged to.
struct DeferredDiagnostic {
    spdlog::logger* logger = nullptr;
    spdlog::details::log_msg_buffer record;
};

// While alive, the diagnostics logged on the thread that made it (past their level filter)
// are appended to `into` instead of being written. A worker thread that reads a file ahead
// of its turn keeps them so that they come out when the scan reaches the lines they concern,
// in the order a scan on one thread writes them.
class DeferDiagnostics {
  public:
    explicit DeferDiagnostics(std::vector<DeferredDiagnostic>& into);
    ~DeferDiagnostics();
    DeferDiagnostics(const DeferDiagnostics&) = delete;
    DeferDiagnostics& operator=(const DeferDiagnostics&) = delete;

  private:
    std::vector<DeferredDiagnostic>* outer_;
};

// Writes a deferred diagnostic to its logger's sinks, as if it were logged now.
void write_deferred(const DeferredDiagnostic& diagnostic);

// How many diagnostics this thread has deferred so far into the list of its innermost
// DeferDiagnostics; 0 when it defers none.
std::size_t deferred_so_far();

}  // namespace tessly::app
