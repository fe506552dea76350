/*
 * Replays a fixed script of lines and idle signals for tests. The constructors, add_line and
 * add_idle append steps, and each pull returns the next step in order, then End once every step is
 * used.
 */
#include "core/line_source.h"

#include <utility>

namespace tessly::core {

MemoryLineSource::MemoryLineSource(std::vector<std::string> lines) {
    steps_.reserve(lines.size());
    for (std::string& line : lines) steps_.push_back(Step{std::move(line), false});
}

MemoryLineSource MemoryLineSource::from_text(std::string_view text) {
    MemoryLineSource source;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        if (lf == std::string_view::npos) {
            source.add_line(std::string(text));
            break;
        }
        source.add_line(std::string(text.substr(0, lf)));
        // Dropping the line feed with its line means text that ends in one yields no empty last
        // line, so "a\nb\n" gives two lines.
        text.remove_prefix(lf + 1);
    }
    return source;
}

MemoryLineSource& MemoryLineSource::add_line(std::string line) {
    steps_.push_back(Step{std::move(line), false});
    return *this;
}

MemoryLineSource& MemoryLineSource::add_idle() {
    steps_.push_back(Step{{}, true});
    return *this;
}

Pulled MemoryLineSource::pull() {
    if (next_ >= steps_.size()) return Pulled::end();
    const Step& step = steps_[next_++];
    return step.idle ? Pulled::idle() : Pulled::of(step.line);
}

}  // namespace tessly::core
