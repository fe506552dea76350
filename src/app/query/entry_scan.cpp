#include "app/query/entry_scan.h"

#include "core/text/char_boundary.h"

namespace tessly::app {

EntryScan::EntryScan(const EntryFilter& filter, ScanSink& sink, SourceLookup lookup,
                     ContextWindow window)
    : filter_(filter),
      sink_(sink),
      lookup_(std::move(lookup)),
      window_(window),
      needs_(sink.needs()) {}

void EntryScan::handle(const core::LogEntry& entry, const core::SessionView* view) {
    ++counts_.seen;
    if (needs_.every_entry) sink_.seen(entry, view);
    const Verdict verdict = filter_.verdict(entry);
    if (verdict.kind == Verdict::Kind::KeptOut) counts_.kept_out.add(verdict.reason);

    if (verdict.kind == Verdict::Kind::Match) {
        ++counts_.matched;
        if (!window_.empty() && shown_any_ && !adjacent_) sink_.group_break();
        replay_held();
        show_changes(entry);
        sink_.matched(entry, view);
        pending_after_ = window_.after;
        shown_any_ = adjacent_ = true;
        return;
    }
    // A near match (kept out) is shown as context like any other entry.
    if (window_.empty()) return;
    if (pending_after_ > 0) {
        --pending_after_;
        shown_any_ = true;
        show_changes(entry);
        sink_.context(entry, view);
        return;
    }
    if (window_.before > 0) hold(entry, view);
    adjacent_ = false;
}

namespace {

// About what an entry held for context takes in memory: its record and the texts it owns.
std::size_t held_bytes(const core::LogEntry& entry) {
    std::size_t bytes = sizeof(core::LogEntry) + sizeof(core::SessionView) +
                        entry.timestamp.size() + entry.message.size();
    if (entry.uuid) bytes += entry.uuid->size();
    if (entry.source) bytes += entry.source->size();
    for (std::string_view line : entry.attached) bytes += line.size() + sizeof(std::uint32_t);
    if (entry.block) bytes += sizeof(core::AttachedBlock);
    bytes += entry.warnings.size() * sizeof(core::EntryWarning);
    return bytes;
}

}  // namespace

void EntryScan::hold(const core::LogEntry& entry, const core::SessionView* view) {
    if (held_.size() == window_.before) let_go_oldest();
    if (spare_.empty()) {
        held_.emplace_back();
    } else {
        held_.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
    Held& slot = held_.back();
    slot.entry = entry;
    if (view)
        slot.view = *view;
    else
        slot.view.reset();
    slot.bytes = held_bytes(entry);
    held_bytes_ += slot.bytes;
    // The newest entry stays even alone over the limit: it is the one next to a match.
    while (held_bytes_ > window_.before_bytes && held_.size() > 1) {
        let_go_oldest();
        counts_.context_shortened = true;
    }
}

void EntryScan::let_go_oldest() {
    held_bytes_ -= held_.front().bytes;
    // A few slots are kept for their storage, small ones only, so what the spares hold beyond
    // the counted bytes stays small too.
    constexpr std::size_t kSpares = 64, kSpareBytes = std::size_t{1} << 16;
    if (spare_.size() < kSpares && held_.front().bytes <= kSpareBytes)
        spare_.push_back(std::move(held_.front()));
    held_.pop_front();
}

void EntryScan::replay_held() {
    for (const Held& h : held_) {
        show_changes(h.entry);
        sink_.context(h.entry, h.view ? &*h.view : nullptr);
    }
    while (!held_.empty()) let_go_oldest();
}

void EntryScan::show_changes(const core::LogEntry& entry) {
    if (!needs_.changes) return;
    if (lookup_) {
        if (const auto file = lookup_(entry.line_number);
            file && (!last_file_ || *last_file_ != file->name)) {
            sink_.file_changed(file->name, file->first_line);
            last_file_.emplace(file->name);
        }
    }
    if (entry.timestamp.size() >= 10) {
        const std::string_view date = core::cut_at_char_boundary(entry.timestamp, 10);
        if (!last_date_ || *last_date_ != date) {
            sink_.date_changed(date);
            last_date_.emplace(date);
        }
    }
}

}  // namespace tessly::app
