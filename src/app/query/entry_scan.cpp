#include "app/query/entry_scan.h"

#include "core/text/char_boundary.h"

namespace tessly::app {

EntryScan::EntryScan(const EntryFilter& filter, ScanSink& sink, SourceLookup lookup,
                     ContextWindow window)
    : filter_(filter),
      sink_(sink),
      lookup_(std::move(lookup)),
      window_(window),
      needs_(sink.needs()),
      held_(window.before) {}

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

void EntryScan::hold(const core::LogEntry& entry, const core::SessionView* view) {
    const std::size_t n = held_.size();
    Held* slot;
    if (held_count_ == n) {
        slot = &held_[held_first_];  // the oldest goes
        held_first_ = (held_first_ + 1) % n;
    } else {
        slot = &held_[(held_first_ + held_count_++) % n];
    }
    slot->entry = entry;
    if (view)
        slot->view = *view;
    else
        slot->view.reset();
}

void EntryScan::replay_held() {
    for (std::size_t i = 0; i < held_count_; ++i) {
        const Held& h = held_[(held_first_ + i) % held_.size()];
        show_changes(h.entry);
        sink_.context(h.entry, h.view ? &*h.view : nullptr);
    }
    held_count_ = 0;
}

void EntryScan::show_changes(const core::LogEntry& entry) {
    if (!needs_.changes) return;
    if (lookup_) {
        if (const auto file = lookup_(entry.line_number);
            file && (!last_file_ || *last_file_ != *file)) {
            sink_.file_changed(*file);
            last_file_.emplace(*file);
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
