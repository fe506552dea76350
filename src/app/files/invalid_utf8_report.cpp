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
        kept_.emplace_back(line, offset);
        return;
    }
    logger("tessly::files")
        ->warn("{}:{}: invalid UTF-8 byte at offset {}, recovered with U+FFFD", name_, line,
               offset);
}

void InvalidUtf8Report::finish() {
    if (more_ > 0) {
        logger("tessly::files")
            ->warn("{}: {} more {} with invalid UTF-8, recovered with U+FFFD", name_, more_,
                   more_ == 1 ? "line" : "lines");
    }
    shown_ = more_ = 0;
}

void InvalidUtf8Report::take_kept(const InvalidUtf8Report& later) {
    for (const auto& [line, offset] : later.kept_) note(line, offset);
    more_ += later.more_;
}

}  // namespace tessly::app
