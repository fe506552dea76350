/*
 * Routes the program's diagnostics through spdlog. A registry holds one logger per target, the
 * level filter parsed from TESSLY_LOG, and one shared sink chain. A record flows from a
 * DeferringLogger, which may divert it to the calling thread's deferred list, to a HoldingSink
 * that keeps it while the screen is held. From there it passes to a VisibleTextSink that escapes
 * control characters, then to the coloured standard-error sink. init_diagnostics rebuilds the sink
 * and re-levels the existing loggers, while `logger` makes the sink lazily, so loggers may be
 * requested before init.
 */
#include "app/diagnostics.h"

#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/cli/cli.h"
#include "app/output/color.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

// `fallback` applies to targets no prefix matches; `targets` keeps the pairs in the order
// TESSLY_LOG lists them.
struct Filter {
    spdlog::level::level_enum fallback = spdlog::level::warn;
    std::vector<std::pair<std::string, spdlog::level::level_enum>> targets;
};

// Passes records on to standard error, or keeps the latest of them while
// held (the monitor's screen owns the terminal then).
class HoldingSink final : public spdlog::sinks::base_sink<std::mutex> {
  public:
    explicit HoldingSink(spdlog::sink_ptr out) : out_(std::move(out)) {}

    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    // Writes what was kept and passes records on again; the number of
    // records that did not fit.
    std::size_t release() {
        // Takes the same base_sink mutex that guards sink_it_, so a record logged meanwhile waits
        // until the kept ones are replayed and the hold is off.
        std::lock_guard lock(mutex_);
        held_ = false;
        for (const auto& msg : kept_) out_->log(msg);
        kept_.clear();
        out_->flush();
        return std::exchange(dropped_, 0);
    }

  protected:
    // base_sink calls this with mutex_ already held, so held_, kept_ and dropped_ need no further
    // locking.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (!held_) {
            out_->log(msg);
            return;
        }
        // A full buffer drops its oldest record: the 201st held record evicts the first and
        // dropped_ becomes 1.
        if (kept_.size() == kKept) {
            kept_.pop_front();
            ++dropped_;
        }
        // log_msg_buffer copies the record's text, since the message it points into belongs to the
        // caller.
        kept_.emplace_back(msg);
    }
    // While held nothing reaches the terminal, so there is nothing to flush.
    void flush_() override {
        if (!held_) out_->flush();
    }

  private:
    static constexpr std::size_t kKept = 200;
    spdlog::sink_ptr out_;
    bool held_ = false;
    std::deque<spdlog::details::log_msg_buffer> kept_;
    std::size_t dropped_ = 0;
};

// One process-wide registry; `mutex` guards filter, sink and loggers, while the sink guards its
// own state.
struct Registry {
    std::mutex mutex;
    Filter filter;
    std::shared_ptr<HoldingSink> sink;
    std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The levels TESSLY_LOG names; "warning" is another name of "warn".
constexpr auto kLevelNames = core::enum_names<spdlog::level::level_enum>({
    {spdlog::level::trace, "trace"},
    {spdlog::level::debug, "debug"},
    {spdlog::level::info, "info"},
    {spdlog::level::warn, "warn"},
    {spdlog::level::warn, "warning"},
    {spdlog::level::err, "error"},
    {spdlog::level::off, "off"},
});

// Unknown names give nullopt, which parse_filter ignores.
std::optional<spdlog::level::level_enum> level_named(std::string_view name) {
    return kLevelNames.parse(name);
}

// A bare level sets the fallback, the last one winning, and target=level adds a target; parts with
// an unknown level are skipped. E.g. "debug,tessly::files=trace,bogus" gives fallback debug and
// one target, and a null variable keeps the warn default.
Filter parse_filter(const char* text) {
    Filter f;
    if (!text) return f;
    std::string_view rest = text;
    while (!rest.empty()) {
        auto comma = rest.find(',');
        auto part = rest.substr(0, comma);
        // After the last part `rest` becomes empty, which ends the loop.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        auto eq = part.find('=');
        if (eq == std::string_view::npos) {
            if (auto l = level_named(part)) f.fallback = *l;
        } else if (auto l = level_named(part.substr(eq + 1))) {
            f.targets.emplace_back(std::string(part.substr(0, eq)), *l);
        }
    }
    return f;
}

// With targets tessly=info and tessly::files=debug, the target tessly::files::scan gets debug:
// both prefixes match and the longer wins. The match is on raw characters, so tessly::f also
// matches tessly::files.
spdlog::level::level_enum level_for(const Filter& f, std::string_view target) {
    // The longest matching target prefix wins, as in most logger filters.
    std::size_t best = 0;
    auto level = f.fallback;
    for (const auto& [prefix, l] : f.targets)
        if (target.substr(0, prefix.size()) == prefix && prefix.size() >= best) {
            best = prefix.size();
            level = l;
        }
    return level;
}

// Diagnostics name files and quote log text, both of which may hold control characters: every
// message passes through here on its way to the terminal and has them made visible. The
// level colours the inner sink adds are its own and stay as they are.
class VisibleTextSink final : public spdlog::sinks::sink {
  public:
    explicit VisibleTextSink(spdlog::sink_ptr inner) : inner_(std::move(inner)) {}

    // A message without control characters passes through untouched; otherwise a copy of the
    // record points at the escaped text, which stays alive until inner_->log returns.
    void log(const spdlog::details::log_msg& msg) override {
        const std::string_view payload(msg.payload.data(), msg.payload.size());
        if (!core::has_control_chars(payload)) return inner_->log(msg);
        const std::string escaped = core::escape_control_chars(payload);
        spdlog::details::log_msg copy = msg;
        copy.payload = spdlog::string_view_t(escaped.data(), escaped.size());
        inner_->log(copy);
    }
    void flush() override { inner_->flush(); }
    // Formatting belongs to the inner sink; this wrapper only rewrites payloads.
    void set_pattern(const std::string& pattern) override { inner_->set_pattern(pattern); }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
        inner_->set_formatter(std::move(formatter));
    }

  private:
    spdlog::sink_ptr inner_;
};

// The current thread's deferral list, set by DeferDiagnostics; null means records are written at
// once.
thread_local std::vector<DeferredDiagnostic>* deferred_here = nullptr;

// A logger that keeps what its callers' thread defers (see DeferDiagnostics).
class DeferringLogger final : public spdlog::logger {
  public:
    using spdlog::logger::logger;
    // Goes straight to the sinks without the deferral check, which is how deferred records are
    // replayed.
    void write(const spdlog::details::log_msg& msg) { spdlog::logger::sink_it_(msg); }

  protected:
    // The record is copied into a log_msg_buffer so it outlives the caller's message.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (deferred_here)
            deferred_here->push_back({this, spdlog::details::log_msg_buffer(msg)});
        else
            spdlog::logger::sink_it_(msg);
    }
};

std::shared_ptr<HoldingSink> make_sink() {
    auto sink = std::make_shared<spdlog::sinks::ansicolor_stderr_sink_mt>();
    const char* style_value = std::getenv("TESSLY_LOG_STYLE");
    // An unset TESSLY_LOG_STYLE means auto; an unparsable value matches neither explicit branch
    // and so behaves like auto, still subject to NO_COLOR.
    const auto style = kColorChoiceNames.parse(style_value ? style_value : "auto");
    if (style == ColorChoice::Always)
        sink->set_color_mode(spdlog::color_mode::always);
    else if (style == ColorChoice::Never || no_color_requested())
        sink->set_color_mode(spdlog::color_mode::never);
    else
        sink->set_color_mode(spdlog::color_mode::automatic);
    // %^ and %$ bracket the coloured level, %n is the target, %v the message.
    sink->set_pattern("[%^%l%$ %n] %v");
    // Order of the chain: HoldingSink first, then VisibleTextSink, then the colour sink.
    return std::make_shared<HoldingSink>(std::make_shared<VisibleTextSink>(std::move(sink)));
}

}  // namespace

// Replaces filter and sink and re-points every existing logger at the new sink with its level
// recomputed, so loggers made before init follow the environment too.
void init_diagnostics() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.filter = parse_filter(std::getenv("TESSLY_LOG"));
    r.sink = make_sink();
    for (auto& [name, l] : r.loggers) {
        // assign(1, ...) replaces whatever sinks the logger had with the single new one.
        l->sinks().assign(1, r.sink);
        l->set_level(level_for(r.filter, name));
    }
}

// A known target returns its cached logger; otherwise the sink and filter are made on first need,
// so calls before init_diagnostics still work.
std::shared_ptr<spdlog::logger> logger(std::string_view target) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto key = std::string(target);
    if (auto it = r.loggers.find(key); it != r.loggers.end()) return it->second;
    if (!r.sink) {
        r.filter = parse_filter(std::getenv("TESSLY_LOG"));
        r.sink = make_sink();
    }
    auto l = std::make_shared<DeferringLogger>(key, spdlog::sink_ptr(r.sink));
    l->set_level(level_for(r.filter, key));
    r.loggers.emplace(key, l);
    return l;
}

// Installs `into` as this thread's list and keeps the previous one, so deferrals nest and the
// destructor restores the outer list.
DeferDiagnostics::DeferDiagnostics(std::vector<DeferredDiagnostic>& into)
    : outer_(std::exchange(deferred_here, &into)) {}

DeferDiagnostics::~DeferDiagnostics() {
    deferred_here = outer_;
}

// A thread that is itself deferring appends the record to its own list, keeping its order among
// that thread's other deferred records.
void write_deferred(const DeferredDiagnostic& diagnostic) {
    if (deferred_here) {  // logged now, it would be deferred again
        deferred_here->push_back(diagnostic);
        return;
    }
    // Every logger comes from `logger` and lives as long as the program.
    static_cast<DeferringLogger*>(diagnostic.logger)->write(diagnostic.record);
}

std::size_t deferred_so_far() {
    return deferred_here ? deferred_here->size() : 0;
}

void hold_diagnostics() {
    logger("tessly");  // makes sure the sink exists
    // From here until release_diagnostics every record is kept in the sink, at most 200 of them.
    registry().sink->hold();
}

void release_diagnostics() {
    // The sink pointer is copied under the registry lock and used outside it: the warning below
    // calls `logger`, which takes that lock again.
    std::shared_ptr<HoldingSink> sink;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        sink = r.sink;
    }
    // No sink was ever made, so nothing was held.
    if (!sink) return;
    // The warning is logged after release, so it reaches the terminal instead of being kept.
    if (const std::size_t dropped = sink->release())
        logger("tessly")->warn("{} earlier diagnostics were dropped while the screen was up",
                               dropped);
}

}  // namespace tessly::app
