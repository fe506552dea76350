#include "core/entry/entry_stream.h"

#include <algorithm>
#include <utility>

#include "core/entry/record_rules.h"
#include "core/message/classify.h"
#include "core/text/ascii.h"

namespace tessly::core {

EntryStream::EntryStream(std::unique_ptr<LineSource> source, bool record_orphans,
                         AttachedLimit attached_limit)
    : source_(std::move(source)),
      record_orphans_(record_orphans),
      attached_limit_(attached_limit) {}

std::optional<LogEntry> EntryStream::next() {
    if (advance() == nullptr) return std::nullopt;
    return std::move(*done_);
}

LogEntry* EntryStream::advance() {
    done_ = nullptr;
    while (done_ == nullptr && !exhausted_) {
        if (!pending_pieces_.empty()) {
            const PendingPiece piece = std::move(pending_pieces_.front());
            pending_pieces_.pop_front();
            ++counters_.split_pieces;
            process_piece(piece.text, parse_line(piece.text), piece.truncated);
        } else if (!skip_ahead()) {
            read_physical_line();
        }
    }
    return done_;
}

bool EntryStream::skip_ahead() {
    if (read_one_by_one_ > 0 || gate_ == nullptr || entry_ != nullptr || replaying_ ||
        pending_warning_ || attached_limit_ != AttachedLimit{})
        return false;
    const std::uint32_t term = gate_->searched_term();
    if (term == 0 && !gate_->rules_out_starts()) return false;
    // A skimmed entry that holds the searched term but lacks another may still be wanted.
    if (skimmer_.active() && !skimmer_.ruled_out() &&
        (term == 0 || (skimmer_.missing() & term) == 0))
        return false;
    const LineRun run = source_->buffered_lines();
    if (run.text.empty()) return false;

    SkipStart start;
    start.skimming = skimmer_.active();
    if (start.skimming) {
        start.ruled_out = skimmer_.ruled_out();
        start.uuid = skimmer_.uuid();
        start.held_bytes = skimmer_.held_bytes();
    }
    start.splitter = splitter_.state();
    // Without a searched term, any line of an entry not ruled out may be wanted: a hit at 0.
    const std::size_t hit = term != 0 ? next_hit(run) : 0;
    const SkipPlan plan = plan_skip(run.text, hit, start, skip_splitter_,
                                    gate_->rules_out_starts() ? gate_ : nullptr);
    read_one_by_one_ = plan.read_one_by_one;
    if (plan.bytes == 0) return false;

    // The passed lines continue the skimmed entry up to the first entry they begin, and make
    // whole entries after it; none holds the term.
    if (skimmer_.active()) drop_skimmed();
    counters_.skipped_entries += plan.entries;
    counters_.entry_lines += plan.lines;
    counters_.lines_read += plan.lines;
    line_number_ += plan.lines;
    splitter_.set_state(plan.splitter);
    if (plan.last_timestamp) last_timestamp_.assign(*plan.last_timestamp);
    current_cut_ = false;
    source_->pass_lines(plan.bytes, plan.lines);
    return true;
}

std::size_t EntryStream::next_hit(const LineRun& run) {
    const std::uint64_t end = run.offset + run.text.size();
    if (!(hit_ && *hit_ >= run.offset) && searched_to_ < end) {
        // Search on from where the last search ended, always at a line start.
        const std::uint64_t from = std::max(searched_to_, run.offset);
        const std::size_t found = gate_->search(run.text.substr(from - run.offset));
        if (found == std::string_view::npos) {
            hit_.reset();
            searched_to_ = end;
        } else {
            hit_ = from + (found > 0 ? found - 1 : 0);
            searched_to_ = *hit_;
        }
    }
    if (hit_ && *hit_ >= run.offset) return static_cast<std::size_t>(*hit_ - run.offset);
    return std::string_view::npos;
}

bool EntryStream::read_physical_line() {
    const Pulled pulled = source_->pull();
    if (pulled.status == PullStatus::End) {
        exhausted_ = true;
        finish_entry();
        return false;
    }
    if (pulled.status == PullStatus::Idle) {
        // A follower has nothing more for now: the open entry is as complete as it will get.
        finish_entry();
        return true;
    }
    if (pulled.status == PullStatus::Boundary) {
        // The next file of a chain begins: nothing carries over but the line count.
        finish_entry();
        last_timestamp_.clear();
        splitter_.reset();
        current_cut_ = false;
        previous_cut_ = false;
        read_one_by_one_ = 0;
        searched_to_ = 0;
        hit_.reset();
        return true;
    }
    if (read_one_by_one_ > 0) --read_one_by_one_;
    std::string_view line = pulled.line;
    line_number_ += pulled.skipped + 1;
    ++counters_.lines_read;
    // The write buffer's cut is measured in bytes as written.
    const RawOffsets offsets(pulled.widenings);
    const std::uint64_t raw = offsets.raw_of(line.size()) + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Most lines are not split: then the line is parsed once, and what the splitter needs to
    // know about its start is read from the parse (a UUID and blank at byte 0 make a full or
    // UUID-prefixed line; a year at byte 0 a timestamped one).
    const LogLine parsed = parse_line(line);
    const std::vector<RecordPiece>& pieces = splitter_.split(line, raw, parsed.kind, offsets);
    for (std::size_t i = 1; i < pieces.size(); ++i)
        pending_pieces_.push_back({std::string(pieces[i].text), pieces[i].truncated});
    const RecordPiece& first = pieces.front();
    process_piece(first.text, pieces.size() == 1 ? parsed : parse_line(first.text),
                  first.truncated);
    return true;
}

void EntryStream::process_piece(std::string_view piece, const LogLine& line, bool truncated) {
    const bool warning_waiting = pending_warning_.has_value();
    if (truncated) pending_warning_ = EntryWarning::record_cut();
    previous_cut_ = current_cut_;
    current_cut_ = truncated;
    if (skimmer_.active() && skim_piece(piece, line, truncated)) return;

    switch (line.kind) {
        case LineKind::UuidPrefixed:
            if (!continues_channel_record(line, entry_ && entry_->uuid
                                                    ? std::optional<std::string_view>(*entry_->uuid)
                                                    : std::nullopt)) {
                finish_entry();
                open_entry(piece, line, truncated, warning_waiting);
            } else if (!passes_over(piece)) {
                if (previous_cut_) feed_warning(note_cut(collector_));
                feed_warning(feed_line(collector_, line.message, true));
                attach(piece);
            }
            break;
        case LineKind::Plain:
            if (!entry_) {
                ++counters_.orphan_lines;
                if (record_orphans_) {
                    unclassified_.push_back(
                        {line_number_, std::string(piece), UnclassifiedKind::OrphanContinuation});
                }
                start_entry(line);
            } else if (!passes_over(piece)) {
                if (previous_cut_) feed_warning(note_cut(collector_));
                feed_warning(feed_line(collector_, piece, false));
                attach(piece);
            }
            break;
        case LineKind::Blank:
            if (!entry_) {
                ++counters_.leading_blank_lines;
            } else if (!passes_over(piece)) {
                attach(piece);
            }
            break;
        case LineKind::Full:
        case LineKind::Timestamped:
        case LineKind::UuidAfterJunk:
            if (codec_continuation(line)) {
                if (!passes_over(piece)) {
                    feed_warning(feed_codec_line(collector_, line.message));
                    attach(piece);
                }
            } else {
                finish_entry();
                open_entry(piece, line, truncated, warning_waiting);
            }
            break;
    }
}

// A later "Audio Codec Compare" record of the same channel continues the negotiation block.
bool EntryStream::codec_continuation(const LogLine& line) const {
    if (!entry_) return false;
    const auto media = collector_.codec_media();
    if (!media) return false;
    const bool same_uuid = line.uuid ? entry_->uuid && *entry_->uuid == *line.uuid : !entry_->uuid;
    if (!same_uuid) return false;
    const MessageKind kind = classify(line.message);
    const auto* codec = kind.get<CodecNegotiationPayload>();
    return codec && codec->media == *media;
}

void EntryStream::open_entry(std::string_view piece, const LogLine& line, bool truncated,
                             bool warning_waiting) {
    if (may_skim(line, warning_waiting) &&
        skimmer_.begin(*gate_, piece, line, line_number_, truncated)) {
        // The cut warning of this piece belongs to the skimmed entry; a replay makes it again.
        pending_warning_.reset();
        // Later entries without a timestamp of their own inherit this one.
        if (line.timestamp) last_timestamp_.assign(*line.timestamp);
        return;
    }
    start_entry(line);
}

// Skimming needs the entry's start to decide alone where the entry ends: a codec negotiation
// takes in later records of its channel, so it is always built, as is anything after a
// warning that an earlier piece left for this entry.
bool EntryStream::may_skim(const LogLine& line, bool warning_waiting) const {
    if (gate_ == nullptr || replaying_ || warning_waiting) return false;
    return !is_codec_compare(line.message);
}

bool EntryStream::skim_piece(std::string_view piece, const LogLine& line, bool truncated) {
    const EntrySkimmer::Step step = skimmer_.take(piece, line, truncated);
    if (step == EntrySkimmer::Step::Ended) {
        drop_skimmed();
        return false;
    }
    pending_warning_.reset();  // as in `open_entry`
    if (step == EntrySkimmer::Step::Complete) replay_skimmed();
    return true;
}

void EntryStream::replay_skimmed() {
    replaying_ = true;
    pending_warning_.reset();
    const std::uint64_t line_number = line_number_;
    line_number_ = skimmer_.line_number();
    // One entry only: nothing is finished while replaying.
    skimmer_.for_each_piece([this](const RecordPiece& piece) {
        process_piece(piece.text, parse_line(piece.text), piece.truncated);
    });
    line_number_ = line_number;
    replaying_ = false;
}

void EntryStream::drop_skimmed() {
    skimmer_.stop();
    ++counters_.skipped_entries;
    counters_.entry_lines += skimmer_.piece_count();
}

namespace {

void assign(std::optional<std::string>& field, const std::optional<std::string_view>& value) {
    if (!value) {
        field.reset();
    } else if (field) {
        field->assign(*value);  // reuses the storage of an earlier entry
    } else {
        field.emplace(*value);
    }
}

}  // namespace

void EntryStream::start_entry(const LogLine& line) {
    // Built in the slot not holding the entry about to be handed out; the slot's storage from
    // an earlier entry is reused.
    entry_ = done_ == &slots_[0] ? &slots_[1] : &slots_[0];
    LogEntry& entry = *entry_;
    entry.attached.reset(attached_limit_);
    entry.more_attached_terms = 0;
    entry.line_number = line_number_;
    entry.kind = line.kind;
    assign(entry.uuid, line.uuid && !line.uuid->empty() ? line.uuid : std::nullopt);
    if (line.timestamp) last_timestamp_.assign(*line.timestamp);
    entry.timestamp.assign(last_timestamp_);
    assign(entry.cpu_idle, line.cpu_idle);
    entry.level = line.level;
    assign(entry.source, line.source);
    entry.message.assign(line.message);
    entry.classification = classify(line.message);
    entry.block.reset();
    entry.warnings.clear();
    entry.cut_lines.clear();

    auto warning = begin_block(collector_, entry.classification, line.message);
    if (pending_warning_) {
        entry.warnings.push_back(std::move(*pending_warning_));
        pending_warning_.reset();
    }
    if (warning) entry.warnings.push_back(std::move(*warning));
    if (current_cut_) entry.cut_lines.emplace_back(std::nullopt);
}

bool EntryStream::passes_over(std::string_view piece) {
    LogEntry& entry = *entry_;
    if (entry.attached.keeps(piece)) return false;
    entry.attached.add(piece);  // counted only
    ++counters_.unkept_attached;
    if (probe_ != nullptr) {
        const std::uint32_t missing = probe_->terms() & ~entry.more_attached_terms;
        if (missing != 0) entry.more_attached_terms |= probe_->found(piece, missing);
    }
    // A cut of a line not kept is not told either: the count stands for it.
    pending_warning_.reset();
    return true;
}

void EntryStream::attach(std::string_view piece) {
    LogEntry& entry = *entry_;
    entry.attached.add(piece);
    if (current_cut_)
        entry.cut_lines.emplace_back(static_cast<std::uint32_t>(entry.attached.size() - 1));
    if (pending_warning_) {
        entry.warnings.push_back(std::move(*pending_warning_));
        pending_warning_.reset();
    }
}

void EntryStream::feed_warning(std::optional<EntryWarning> warning) {
    if (warning) entry_->warnings.push_back(std::move(*warning));
}

void EntryStream::finish_entry() {
    if (skimmer_.active()) drop_skimmed();
    if (entry_ == nullptr) return;
    FinishedBlock done = finish_block(collector_);
    LogEntry& entry = *entry_;
    if (done.block) entry.block = std::move(done.block);
    for (EntryWarning& w : done.warnings) entry.warnings.push_back(std::move(w));
    counters_.entry_lines += 1 + entry.attached.size() + entry.attached.more();
    done_ = entry_;
    entry_ = nullptr;
}

}  // namespace tessly::core
