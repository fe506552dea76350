#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/monitor/monitor_sources.h"
#include "app/monitor/queue.h"
#include "app/monitor/row_update.h"
#include "core/entry/entry_stream.h"
#include "core/session/session_expiry.h"
#include "core/session/session_tracker.h"

namespace tessly::app {

using UpdateSender = Channel<RowUpdate>::Sender;
using UpdateReceiver = Channel<RowUpdate>::Receiver;
using ForgetReceiver = Channel<std::string>::Receiver;

// The reader side of the monitor: entries of the sources, in order, tracked
// and turned into row updates for the screen. Before each entry it drops the
// sessions the screen has let go of, so the tracker holds only the calls the
// table still shows, and those ended and quiet for ten minutes of log time
// (`SessionExpiry`: legs the table never had a row for, a long linger).
class Reader {
  public:
    Reader(std::vector<MonitorSource> sources, UpdateSender updates, ForgetReceiver forget);

    // Handles one entry. False once the sources ended (a follower ends only
    // after a read error) or the screen is gone. A followed log that is
    // quiet hands out the entry it holds, so a hangup shows at once.
    bool step();

    std::size_t session_count() { return stream_.tracker().session_count(); }

  private:
    void forget_sessions();
    // A channel goes on logging for a moment after it hung up ("State DESTROY going to
    // sleep"), so its session may be dropped before its last entries are read. Those entries
    // would bring the session back for good: the table has no row left to let go of it.
    // Sessions of recently dropped channels are therefore dropped again after each entry,
    // unless the entry announces the channel anew.
    void drop_again(const core::LogEntry& entry, UpdateKind kind);

    core::TrackedEntryStream<core::EntryStream> stream_;
    core::SessionExpiry expiry_;
    UpdateSender updates_;
    ForgetReceiver forget_;
    std::deque<std::string> recent_order_;
    std::unordered_set<std::string> recent_;
};

// How many dropped channels the reader remembers: at 200 new calls a second, well over the
// seconds a channel keeps logging after its hangup.
inline constexpr std::size_t kRememberedDrops = 16384;

// How often the followed log is looked at while it is quiet.
inline constexpr std::chrono::milliseconds kMonitorPollInterval{50};

// Starts the reader thread over the newest rotated file of `dir` and the
// active log, replayed and then followed. Throws Error "{path}: not found"
// when the active log cannot be found; nothing is started then. The thread
// is never joined: it ends with the process.
void start_reader(const std::filesystem::path& dir, const std::filesystem::path& active_log,
                  UpdateSender updates, ForgetReceiver forget);

}  // namespace tessly::app
