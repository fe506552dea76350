/*
 * Chains several line sources into one, pulling from each in turn. For each source it records the
 * number of the first line it supplies, so `source_of` can map a line number back to a source
 * index and name. Moving from one source to the next yields a boundary pull before any line of the
 * next source.
 */
#include "core/entry/source_chain.h"

#include <algorithm>

namespace tessly::core {

std::optional<SourceRef> source_of(const SourceBoundaries& boundaries, std::uint64_t line_number) {
    const auto& firsts = boundaries.first_lines;
    // First boundary greater than the number; the one before it is the source.
    const auto after = std::upper_bound(firsts.begin(), firsts.end(), line_number);
    if (after == firsts.begin()) return std::nullopt;
    const auto index = static_cast<std::size_t>(after - firsts.begin()) - 1;
    std::string_view name;
    if (index < boundaries.names.size()) name = boundaries.names[index];
    return SourceRef{index, name};
}

SourceChain::SourceChain(std::vector<std::pair<std::unique_ptr<LineSource>, std::string>> sources)
    : boundaries_(std::make_shared<SourceBoundaries>()) {
    for (auto& [source, name] : sources) {
        sources_.push_back(std::move(source));
        boundaries_->names.push_back(std::move(name));
    }
    if (!sources_.empty()) boundaries_->first_lines.push_back(1);
}

std::size_t SourceChain::failed_sources() const {
    const bool current_failed = current_ < sources_.size() && sources_[current_]->failed();
    return failed_ + (current_failed ? 1 : 0);
}

Pulled SourceChain::pull() {
    while (current_ < sources_.size()) {
        Pulled pulled = sources_[current_]->pull();
        if (pulled.status == PullStatus::Line) {
            // Skipped lines are counted too, so the first line number recorded for the next source
            // stays in step with physical line numbers.
            lines_returned_ += pulled.skipped + 1;
            return pulled;
        }
        // An idle source stays current, so the next pull asks it again instead of moving on.
        if (pulled.status == PullStatus::Idle) return pulled;
        // This source is exhausted: release it and mark where the next one begins.
        if (sources_[current_]->failed()) ++failed_;
        sources_[current_].reset();
        ++current_;
        if (current_ < sources_.size()) {
            boundaries_->first_lines.push_back(lines_returned_ + 1);
            return Pulled::boundary();
        }
    }
    return Pulled::end();
}

}  // namespace tessly::core
