/*
 * Runs the monitor's reader on a detached thread: the rotated and active logs are opened as
 * followed sources, chained into one tracked entry stream, and Reader::step loops until it returns
 * false. Each step first drains the UUIDs the screen let go of and removes their sessions, then
 * advances one entry, tracks it through the expiry, and sends a row update for an entry with a
 * UUID. Recently dropped UUIDs are kept in a bounded set and queue, so that late entries of those
 * legs do not bring their sessions back.
 */
#include "app/monitor/reader.h"

#include <pthread.h>

#include <exception>
#include <thread>

#include "app/diagnostics.h"
#include "app/error.h"
#include "app/files/follower.h"
#include "app/monitor/log_time.h"
#include "core/entry/source_chain.h"

namespace tessly::app {
namespace {

// Pairs each source's line reader with its name, moving both out of `sources`, and keeps their
// order as the chain's reading order.
std::unique_ptr<core::SourceChain> chain_of(std::vector<MonitorSource> sources) {
    std::vector<std::pair<std::unique_ptr<core::LineSource>, std::string>> named;
    for (MonitorSource& s : sources) named.emplace_back(std::move(s.lines), std::move(s.name));
    return std::make_unique<core::SourceChain>(std::move(named));
}

// Opener handed to monitor_sources: a replay follower polled every kMonitorPollInterval (50 ms)
// and returned as a LogSource; an open error is passed on unchanged.
Opened<LogSource> open_followed(const std::filesystem::path& path) {
    Opened<ReplayFollower> opened = open_replay(path);
    if (!opened) return Opened<LogSource>::fail(std::move(opened.error));
    opened.value->set_poll_interval(kMonitorPollInterval);
    return Opened<LogSource>::ok(std::move(opened.value));
}

// Every failure is logged here and never rethrown, since an exception leaving a thread function
// would terminate the process.
void reader_thread(std::filesystem::path dir, std::filesystem::path active_log,
                   UpdateSender updates, ForgetReceiver forget) {
    ::pthread_setname_np(::pthread_self(), "tessly-reader");
    const auto log = logger("tessly::monitor::reader");
    try {
        MonitorSources opened = monitor_sources(dir, active_log, open_followed);
        // A non-empty error means the sources could not be opened; the thread ends without a
        // Reader, and no update is ever sent.
        if (!opened.error.empty()) {
            log->error("reader failed to open {}: {}", active_log.string(), opened.error);
            return;
        }
        Reader reader(std::move(opened.sources), std::move(updates), std::move(forget));
        while (reader.step()) {
        }
        log->debug("reader stopped");
    } catch (const std::exception& e) {
        log->error("reader stopped: {}", e.what());
    }
}

}  // namespace

Reader::Reader(std::vector<MonitorSource> sources, UpdateSender updates, ForgetReceiver forget)
    : stream_(core::EntryStream(chain_of(std::move(sources)))),
      updates_(std::move(updates)),
      forget_(std::move(forget)) {}

void Reader::forget_sessions() {
    // A UUID that is already remembered is not queued again, so recent_order_ holds each UUID
    // once. Past kRememberedDrops the oldest is evicted first: the 16385th distinct drop evicts
    // the first one.
    forget_.drain_each([&](std::string&& uuid) {
        stream_.remove_session(uuid);
        if (!recent_.insert(uuid).second) return;
        recent_order_.push_back(std::move(uuid));
        if (recent_order_.size() > kRememberedDrops) {
            recent_.erase(recent_order_.front());
            recent_order_.pop_front();
        }
    });
}

// Called only while recent_ is non-empty, and only for an entry with a UUID, because step returned
// earlier for any other entry.
void Reader::drop_again(const core::LogEntry& entry, UpdateKind kind) {
    const auto it = recent_.find(*entry.uuid);
    if (it == recent_.end()) return;
    // Any other entry of a remembered UUID removes the session that tracking this entry just
    // recreated.
    if (kind == UpdateKind::NewChannel)
        recent_.erase(it);  // a new life of the UUID: keep its session
    else
        stream_.remove_session(*entry.uuid);
}

bool Reader::step() {
    forget_sessions();
    // Null means the chained sources have ended.
    core::LogEntry* const next = stream_.inner().advance();
    if (!next) return false;
    // Every entry goes through expiry tracking with its parsed log time, whether or not it has a
    // UUID.
    const core::SessionState* state =
        expiry_.track(stream_.tracker(), *next, parse_log_time(next->timestamp));
    const core::LogEntry& entry = *next;
    if (!entry.uuid) return true;
    // Sessions are dropped only before an entry is tracked, so the state after the entry is
    // the state now.
    std::optional<RowUpdate> update = build_row_update(entry, state, state);
    // No update comes back for an entry without a timestamp.
    if (!update) return true;
    // The emptiness check skips the lookup while nothing has been dropped recently.
    if (!recent_.empty()) drop_again(entry, update->kind);
    // A false result from send ends the reader loop.
    return updates_.send(std::move(*update));
}

void start_reader(const std::filesystem::path& dir, const std::filesystem::path& active_log,
                  UpdateSender updates, ForgetReceiver forget) {
    // Checked on the caller's thread, so a missing active log is thrown before any thread exists.
    if (auto missing = check_active_log(active_log)) throw Error(*missing);
    // The paths are copied into the thread and the channel ends are moved, so the thread owns
    // them.
    std::thread(reader_thread, dir, active_log, std::move(updates), std::move(forget)).detach();
}

}  // namespace tessly::app
