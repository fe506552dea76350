/*
 * Stores an entry's attached lines in one growing buffer with a start offset per line, and caps
 * the byte limit so every offset fits in 32 bits.
 */
#include "core/entry/attached_lines.h"

#include <algorithm>

namespace tessly::core {

namespace {

AttachedLimit bounded(AttachedLimit limit) {
    limit.bytes = std::min(limit.bytes, AttachedLines::kMaxBytes);
    return limit;
}

}  // namespace

AttachedLines::AttachedLines(AttachedLimit limit) : limit_(bounded(limit)) {}

std::string_view AttachedLines::line(std::size_t i) const {
    const std::size_t begin = offsets_[i];
    const std::size_t end = i + 1 < offsets_.size() ? offsets_[i + 1] : buffer_.size();
    return std::string_view(buffer_).substr(begin, end - begin - 1);
}

void AttachedLines::reset(AttachedLimit limit) {
    buffer_.clear();
    offsets_.clear();
    more_ = 0;
    limit_ = bounded(limit);
}

bool AttachedLines::add(std::string_view text) {
    if (!keeps(text)) {
        ++more_;
        return false;
    }
    if (offsets_.empty()) {
        // Most entries with attached lines have a handful of them (an SDP body, a dump).
        offsets_.reserve(8);
        buffer_.reserve(256);
    }
    offsets_.push_back(static_cast<std::uint32_t>(buffer_.size()));
    buffer_.append(text);
    buffer_.push_back('\n');
    return true;
}

}  // namespace tessly::core
