#include "core/entry/entry_stream.h"

#include <cstring>
#include <utility>

#include "core/domain/ascii.h"
#include "core/message/classify.h"

namespace tessly::core {

namespace {

constexpr std::uint64_t kCut = kLogWriteBuffer - 1;  // bytes of a record before the cut
constexpr std::size_t kUuidAndBlank = 37;
constexpr std::size_t kTimestampAndBlank = 27;
constexpr auto npos = std::string_view::npos;

bool is_marker(std::string_view line) {
    return line.size() == 1 && line[0] == '\0';
}

// The first position at or after `from` where a timestamp could start: every timestamp has a
// "-" four bytes in, so the search jumps from one "-" to the next.
std::size_t next_timestamp_candidate(std::string_view line, std::size_t from) {
    constexpr std::size_t kTimestampProbe = 31;  // bytes `timestamp_at` needs
    while (from + kTimestampProbe <= line.size()) {
        const char* begin = line.data() + from + 4;
        const std::size_t span = line.size() - kTimestampProbe + 1 - from;  // positions to try
        const auto* dash = static_cast<const char*>(std::memchr(begin, '-', span));
        if (dash == nullptr) return npos;
        const std::size_t at = static_cast<std::size_t>(dash - line.data()) - 4;
        if (line[at + 7] == '-' && is_ascii_digit(line[at])) return at;
        from = at + 1;
    }
    return npos;
}

}  // namespace

std::string_view unclassified_kind_name(UnclassifiedKind) {
    return "OrphanContinuation";
}

EntryStream::EntryStream(std::unique_ptr<LineSource> source, bool record_orphans,
                         std::uint64_t attached_limit)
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
            const std::string piece = std::move(pending_pieces_.front());
            pending_pieces_.pop_front();
            ++counters_.split_pieces;
            bool truncated = false;
            if (!piece_flags_.empty()) {
                truncated = piece_flags_.front();
                piece_flags_.pop_front();
            }
            process_piece(piece, parse_line(piece), truncated);
        } else {
            read_physical_line();
        }
    }
    return done_;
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
    std::string_view line = pulled.line;
    if (is_marker(line)) {
        // The next file of a chain begins: nothing carries over but the line count.
        finish_entry();
        last_timestamp_.clear();
        open_ = false;
        piece_flags_.clear();
        current_cut_ = false;
        previous_cut_ = false;
        return true;
    }
    line_number_ += pulled.skipped + 1;
    ++counters_.lines_read;
    const std::uint64_t raw = line.size() + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Most lines are not split: then the line is parsed once, and what the splitter needs to
    // know about its start is read from the parse (a UUID and blank at byte 0 make a full or
    // UUID-prefixed line; a year at byte 0 a timestamped one).
    const LogLine parsed = parse_line(line);
    split_line(line, raw, parsed.kind);
    for (std::size_t i = 1; i < pieces_.size(); ++i) pending_pieces_.emplace_back(pieces_[i].text);
    for (std::size_t i = 1; i < pieces_.size(); ++i) piece_flags_.push_back(pieces_[i].truncated);
    const Piece& first = pieces_.front();
    process_piece(first.text, pieces_.size() == 1 ? parsed : parse_line(first.text),
                  first.truncated);
    return true;
}

// Finds where records start inside one physical line and cuts it there into `pieces_`.
void EntryStream::split_line(std::string_view line, std::uint64_t raw, LineKind kind) {
    pieces_.clear();
    const std::size_t t = line.size();

    // Record start: a UUID-prefixed record begins; its timestamp may follow (glued records are
    // searched after it).
    std::size_t w = 0;
    if (kind == LineKind::Full || kind == LineKind::UuidPrefixed) {  // uuid_at(line, 0)
        open_ = true;
        carried_ = 0;
        w = t > kUuidAndBlank && is_ascii_digit(line[kUuidAndBlank]) ? 64 : kUuidAndBlank;
    } else {
        const bool year = kind == LineKind::Timestamped;  // year_at(line, 0)
        if (t == 0 || year) open_ = false;
        w = year ? kTimestampAndBlank : 0;
    }

    // Where the write buffer will cut the record in progress, if it does so on this line.
    bool cut_expected = open_ && carried_ < kLogWriteBuffer && kCut - carried_ <= t;
    std::size_t c = cut_expected ? static_cast<std::size_t>(kCut - carried_) : 0;

    std::size_t last = 0;
    auto split_at = [&](std::size_t at, bool truncated) {
        pieces_.push_back({line.substr(last, at - last), truncated});
        last = at;
    };

    std::size_t n = 0;
    std::size_t candidate = next_timestamp_candidate(line, w);
    while (n <= t) {
        // Jump to the next position where a rule can apply: the cut window or a possible
        // timestamp.
        if (candidate != npos && candidate < n) {
            candidate = next_timestamp_candidate(line, std::max(n, w));
        }
        std::size_t next = candidate;
        if (cut_expected && c + 2 >= n) next = std::min(next, std::max(c, n));
        if (next == npos || next > t) break;
        n = next;

        if (cut_expected && n >= c && n <= c + 2) {
            // A record cut by the buffer, with the next record glued right after it.
            if (uuid_at(line, n)) {
                split_at(n, true);
                cut_expected = n + kCut <= t;
                c = n + kCut;
                n += kUuidAndBlank;
                continue;
            }
            if (timestamp_at(line, n)) {
                split_at(n, true);
                cut_expected = false;
                n += kUuidAndBlank;
                continue;
            }
        }
        if (n >= w && timestamp_at(line, n)) {
            // A glued timestamped record; a UUID and blank right before it belong to it.
            const std::size_t s = n >= last + kUuidAndBlank && uuid_at(line, n - kUuidAndBlank)
                                      ? n - kUuidAndBlank
                                      : n;
            if (s > last) {
                split_at(s, false);
                cut_expected = s + kCut <= t && uuid_at(line, s);
                c = s + kCut;
            }
            n += kTimestampAndBlank;
            continue;
        }
        ++n;
    }
    pieces_.push_back({line.substr(last), cut_expected});

    // Cut tracking for the next line.
    if (pieces_.size() > 1) {
        if (uuid_at(line, last)) {
            carried_ = raw - last;
            open_ = carried_ < kCut;
        } else {
            open_ = false;
        }
    } else if (open_) {
        carried_ += raw;
        open_ = carried_ < kCut;
    }
}

void EntryStream::process_piece(std::string_view piece, const LogLine& line, bool truncated) {
    const bool warning_waiting = pending_warning_.has_value();
    if (truncated) pending_warning_ = EntryWarning::record_cut();
    previous_cut_ = current_cut_;
    current_cut_ = truncated;
    if (skim_.active && skim_piece(piece, line, truncated)) return;

    switch (line.kind) {
        case LineKind::UuidPrefixed:
            // FreeSWITCH prefixes each line of a multi-line record with the channel UUID; an
            // EXECUTE line or another channel's UUID begins a record of its own.
            if (!entry_ || !entry_->uuid || *entry_->uuid != *line.uuid ||
                line.message.starts_with("EXECUTE ")) {
                finish_entry();
                open_entry(piece, line, truncated, warning_waiting);
            } else {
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
            } else {
                if (previous_cut_) feed_warning(note_cut(collector_));
                feed_warning(feed_line(collector_, piece, false));
                attach(piece);
            }
            break;
        case LineKind::Blank:
            if (!entry_) {
                ++counters_.leading_blank_lines;
            } else {
                attach(piece);
            }
            break;
        case LineKind::Full:
        case LineKind::Timestamped:
        case LineKind::UuidAfterJunk:
            if (codec_continuation(line)) {
                feed_warning(feed_codec_line(collector_, line.message));
                attach(piece);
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
    const MessageView v = classify_view(line.message);
    return v.category == Category::CodecNegotiation && v.media == *media;
}

void EntryStream::open_entry(std::string_view piece, const LogLine& line, bool truncated,
                             bool warning_waiting) {
    if (may_skim(line, warning_waiting)) {
        const std::uint32_t missing = gate_->terms() & ~gate_->found(piece, gate_->terms());
        if (missing != 0) {
            skim_.active = true;
            skim_.missing = missing;
            skim_.line_number = line_number_;
            skim_.has_uuid = line.uuid && !line.uuid->empty();
            if (skim_.has_uuid) skim_.uuid.assign(*line.uuid);
            skim_.text.clear();
            skim_.pieces.clear();
            keep_skimmed(piece, truncated);
            // Later entries without a timestamp of their own inherit this one.
            if (line.timestamp) last_timestamp_.assign(*line.timestamp);
            return;
        }
    }
    start_entry(line);
}

// Skimming needs the entry's start to decide alone where the entry ends: a codec negotiation
// takes in later records of its channel, so it is always built, as is anything under a
// lowered attached-line limit (whose refusals must be counted) or after a warning that an
// earlier piece left for this entry.
bool EntryStream::may_skim(const LogLine& line, bool warning_waiting) const {
    if (gate_ == nullptr || replaying_ || warning_waiting) return false;
    if (attached_limit_ != AttachedLines::kDefaultLimit) return false;
    return !line.message.starts_with("Audio Codec Compare ") &&
           !line.message.starts_with("Video Codec Compare ");
}

bool EntryStream::skim_piece(std::string_view piece, const LogLine& line, bool truncated) {
    bool attaches = false;
    switch (line.kind) {
        case LineKind::UuidPrefixed:
            attaches =
                skim_.has_uuid && skim_.uuid == *line.uuid && !line.message.starts_with("EXECUTE ");
            break;
        case LineKind::Plain:
        case LineKind::Blank:
            attaches = true;
            break;
        default:  // a skimmed entry is no codec negotiation: a record always begins a new entry
            break;
    }
    if (!attaches) {
        drop_skimmed();
        return false;
    }
    keep_skimmed(piece, truncated);
    skim_.missing &= ~gate_->found(piece, skim_.missing);
    constexpr std::size_t kSkimLimit = std::size_t{1} << 20;
    if (skim_.missing == 0 || skim_.text.size() > kSkimLimit) replay_skimmed();
    return true;
}

void EntryStream::keep_skimmed(std::string_view piece, bool truncated) {
    skim_.text.append(piece);
    skim_.pieces.emplace_back(static_cast<std::uint32_t>(piece.size()), truncated);
    // The cut warning of this piece belongs to the skimmed entry; a replay makes it again.
    pending_warning_.reset();
}

void EntryStream::replay_skimmed() {
    skim_.active = false;
    replaying_ = true;
    pending_warning_.reset();
    const std::uint64_t line_number = line_number_;
    line_number_ = skim_.line_number;
    std::size_t offset = 0;  // one entry only: nothing is finished while replaying
    for (const auto& [length, truncated] : skim_.pieces) {
        const std::string_view piece(skim_.text.data() + offset, length);
        offset += length;
        process_piece(piece, parse_line(piece), truncated);
    }
    line_number_ = line_number;
    replaying_ = false;
}

void EntryStream::drop_skimmed() {
    skim_.active = false;
    ++counters_.skipped_entries;
    counters_.entry_lines += skim_.pieces.size();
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
    if (attached_limit_ != AttachedLines::kDefaultLimit) {
        entry.attached = AttachedLines(attached_limit_);
    } else {
        entry.attached.clear();
    }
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

void EntryStream::attach(std::string_view piece) {
    LogEntry& entry = *entry_;
    if (!entry.attached.add(piece)) {
        ++counters_.dropped_attached;
        entry.warnings.push_back(EntryWarning::attached_lines_full(piece));
    } else if (current_cut_) {
        entry.cut_lines.emplace_back(static_cast<std::uint32_t>(entry.attached.size() - 1));
    }
    if (pending_warning_) {
        entry.warnings.push_back(std::move(*pending_warning_));
        pending_warning_.reset();
    }
}

void EntryStream::feed_warning(std::optional<EntryWarning> warning) {
    if (warning) entry_->warnings.push_back(std::move(*warning));
}

void EntryStream::finish_entry() {
    if (skim_.active) drop_skimmed();
    if (entry_ == nullptr) return;
    FinishedBlock done = finish_block(collector_);
    LogEntry& entry = *entry_;
    if (done.block) entry.block = std::move(done.block);
    for (EntryWarning& w : done.warnings) entry.warnings.push_back(std::move(w));
    counters_.entry_lines += 1 + entry.attached.size();
    done_ = entry_;
    entry_ = nullptr;
}

}  // namespace tessly::core
