/*
 * Writes, or keeps for later, the warnings about lines of one input that are not valid UTF-8. note
 * shows up to kShown lines and counts the rest in more_, and finish closes with that count and
 * starts counting afresh. take_kept replays another report's kept notes through this one's note
 * and finish, so they share its limit of kShown.
 */
#include "app/files/invalid_utf8_report.h"

#include "app/diagnostics.h"

namespace tessly::app {

void InvalidUtf8Report::note(std::uint64_t line, std::size_t offset) {
    if (!shows_next()) {
        ++more_;
        return;
    }
    ++shown_;
    if (keeping_) {
        // The place, how many diagnostics were deferred before this note, lets take_kept write it
        // back between the same diagnostics.
        kept_.push_back({deferred_so_far(), line, offset, std::nullopt});
        return;
    }
    logger("tessly::files")
        ->warn("{}:{}: invalid UTF-8 byte at offset {}, recovered with U+FFFD", name_, line,
               offset);
}

void InvalidUtf8Report::finish() {
    if (keeping_) {
        kept_.push_back({deferred_so_far(), 0, 0, more_});
    } else if (more_ > 0) {
        logger("tessly::files")
            ->warn("{}: {} more {} with invalid UTF-8, recovered with U+FFFD", name_, more_,
                   more_ == 1 ? "line" : "lines");
    }
    shown_ = more_ = 0;
}

void InvalidUtf8Report::take_kept(const InvalidUtf8Report& later,
                                  std::span<const DeferredDiagnostic> later_logged,
                                  std::uint64_t lines_before) {
    std::size_t written = 0;
    auto write_until = [&](std::size_t place) {
        // `written` carries over between calls, so each deferred diagnostic is written once, in
        // order, and never past the end of the span.
        for (; written < place && written < later_logged.size(); ++written)
            write_deferred(later_logged[written]);
    };
    for (const Kept& k : later.kept_) {
        write_until(k.place);
        if (k.closing_more) {
            more_ += *k.closing_more;
            finish();
        } else {
            note(lines_before + k.line, k.offset);
        }
    }
    write_until(later_logged.size());
    // Notes the later part left unshown join this report's count, to appear in its next finish.
    more_ += later.more_;
}

}  // namespace tessly::app
