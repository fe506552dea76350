#pragma once

#include <memory>
#include <vector>

#include "app/monitor/call_table.h"
#include "app/monitor/config.h"
#include "app/monitor/reader.h"
#include "app/monitor/screen_keys.h"

namespace tessly::app {

// The terminal while the monitor owns it: raw mode, the alternate screen,
// no cursor. Ended by `end` (or the destructor), which gives the terminal
// back as it was.
class Terminal {
  public:
    // Takes over the terminal on standard input and output. Throws Error
    // when it cannot (an unknown terminal type, for one).
    static std::unique_ptr<Terminal> start();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Leaves raw mode and the alternate screen and shows the cursor again.
    // Safe to call twice.
    void end();

    // The screen size in cells.
    std::size_t cols() const;
    std::size_t rows() const;

    // Waits up to `timeout_ms` for a key; nothing when none came.
    std::optional<Key> read_key(int timeout_ms);

    void draw(const CallTable& table, ScreenState& state, const std::vector<Tool>& tools);

  private:
    Terminal() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The screen loop: applies every waiting update, expires lingering rows,
// draws, and waits up to 100 ms for a key, until the user quits or picks an
// action (the outcome says which).
KeyOutcome run_screen(Terminal& terminal, CallTable& table, ScreenState& state,
                      UpdateReceiver& updates, const std::vector<Tool>& tools);

}  // namespace tessly::app
