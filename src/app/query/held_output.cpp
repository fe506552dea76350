/*
 * Carries a scan's matches to the real output, either directly or from a worker thread, across the
 * join of two stretches of input. SeamSink passes a scan's calls on its own thread, telling a file
 * or date change only when the shared Seam finds it new, and shifting line numbers past the lines
 * before the stretch. HeldOutput prints a worker's matches into memory, marks where each header's
 * text lies, and hands batches over under a mutex. On the scan's thread, write_held takes them,
 * writes the text, and drops headers the seam finds unchanged. take waits until close; hand_over
 * waits until there is room or cancel.
 */
#include "app/query/held_output.h"

#include "app/error.h"
#include "app/query/scan.h"

namespace tessly::app {

template <typename F>
void SeamSink::guard(F&& tell) {
    try {
        tell();
    } catch (const BrokenPipe&) {
        // Remembered so the caller can tell the output was closed; rethrown so the scan stops as
        // it would on a closed output.
        closed_ = true;
        throw;
    }
}

void SeamSink::matched(const core::LogEntry& entry, const core::SessionView* view) {
    if (lines_before_ == 0) {
        guard([&] { out_.matched(entry, view); });
        return;
    }
    renumbered_ = entry;
    renumbered_.line_number += lines_before_;
    guard([&] { out_.matched(renumbered_, view); });
}

void SeamSink::file_changed(std::string_view name, std::uint64_t first_line) {
    if (seam_.file_changed(name)) guard([&] { out_.file_changed(name, first_line); });
}

void SeamSink::date_changed(std::string_view date) {
    if (seam_.date_changed(date)) guard([&] { out_.date_changed(date); });
}

HeldOutput::HeldOutput(const PrintOptions& options, const FilterArgs& args,
                       std::function<std::uint64_t()> lines_before, std::size_t bound)
    : printer_(query_printer(memory_, options, args)),
      lines_before_(options.line_numbers || args.json ? std::move(lines_before)
                                                      : [] { return std::uint64_t{0}; }),
      bound_(bound) {}

void HeldOutput::matched(const core::LogEntry& entry, const core::SessionView* view) {
    first_event();
    printer_->matched(entry, view);
    // Smaller leftovers wait for the next match past the batch size, or for close.
    if (memory_.text().size() >= kBatchBytes) hand_over(true);
}

void HeldOutput::file_changed(std::string_view name, std::uint64_t first_line) {
    first_event();
    // The printer numbers a line (number - first_line + 1): the file's first line has number
    // 1 - lines_before here, modulo 2^64, as the stretch's own first line has 1.
    header(HeldHeader::Kind::File, name,
           [&] { printer_->file_changed(name, first_line - *lines_before_count_); });
}

void HeldOutput::date_changed(std::string_view date) {
    first_event();
    header(HeldHeader::Kind::Date, date, [&] { printer_->date_changed(date); });
}

void HeldOutput::close() {
    hand_over(false);
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

void HeldOutput::cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
}

bool HeldOutput::take(std::string& text, std::vector<HeldHeader>& headers) {
    std::unique_lock lock(mutex_);
    if (text_.empty() && !closed_) {
        taker_waits_ = true;
        changed_.wait(lock, [&] { return !text_.empty() || closed_; });
        taker_waits_ = false;
    }
    // Reached with empty text only once closed, so every batch has already been taken.
    if (text_.empty()) return false;
    text.swap(text_);
    headers.swap(headers_);
    if (teller_waits_) changed_.notify_all();
    return true;
}

void HeldOutput::first_event() {
    if (!lines_before_count_) lines_before_count_ = lines_before_();
}

template <typename F>
void HeldOutput::header(HeldHeader::Kind kind, std::string_view key, F&& show) {
    // The header's bytes lie between these offsets in memory_, so write_held can leave them out.
    const std::size_t start = memory_.text().size();
    show();
    pending_.push_back({kind, std::string(key), start, memory_.text().size()});
}

// Hands what the printer wrote over, waiting for room. Both sides wake each other only when
// the other waits, and the text goes in batches: a match is one of hundreds of thousands, and
// a wake-up each would cost more than the match. `stop`: throw BrokenPipe when cancelled.
void HeldOutput::hand_over(bool stop) {
    std::unique_lock lock(mutex_);
    if (text_.size() >= bound_ && !cancelled_) {
        teller_waits_ = true;
        changed_.wait(lock, [&] { return text_.size() < bound_ || cancelled_; });
        teller_waits_ = false;
    }
    if (cancelled_) {
        // close passes false, so it returns quietly after cancel while matched stops the scan.
        if (stop) throw BrokenPipe{};
        return;
    }
    const std::size_t offset = text_.size();
    text_.append(memory_.text());
    for (HeldHeader& h : pending_) {
        // Offsets into memory_ shift by the text already held, so they index text_.
        h.start += offset;
        h.end += offset;
        headers_.push_back(std::move(h));
    }
    memory_.clear_text();
    pending_.clear();
    if (taker_waits_) changed_.notify_all();
}

HeldWritten write_held(HeldOutput& held, OutputSink& out, Seam& seam,
                       const std::function<bool()>& accept) {
    std::string text;
    std::vector<HeldHeader> headers;
    // With no accept given, it counts as already asked and is never called.
    bool asked = !accept;
    try {
        while (held.take(text, headers)) {
            if (!std::exchange(asked, true) && !accept()) return HeldWritten::Refused;
            const std::string_view all = text;
            std::size_t at = 0;
            for (const HeldHeader& h : headers) {
                out.write(all.substr(at, h.start - at));
                const bool told = h.kind == HeldHeader::Kind::File ? seam.file_changed(h.key)
                                                                   : seam.date_changed(h.key);
                // An unchanged file or date drops only the header's own bytes; the text around it
                // is still written.
                if (told) out.write(all.substr(h.start, h.end - h.start));
                at = h.end;
            }
            out.write(all.substr(at));
            text.clear();
            headers.clear();
        }
    } catch (const BrokenPipe&) {
        return HeldWritten::Closed;
    }
    return HeldWritten::All;
}

void end_output(ScanSink& printer) {
    try {
        // A closed output at the end is not an error here.
        printer.end({});
    } catch (const BrokenPipe&) {
    }
}

}  // namespace tessly::app
