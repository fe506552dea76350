// Entry assembly over arbitrary text: lines of any length, NUL bytes, binary garbage, glued and
// cut records. Checks that every line ends up in exactly one place and that nothing an entry
// reports points outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"

namespace {

using namespace tessly::core;

void check(bool condition) {
    if (!condition) std::abort();
}

// The input is split at line feeds; a form feed at the very start splits it further into two
// files read through a chain, and each "\x0b" line becomes an idle report of a follower.
std::unique_ptr<MemoryLineSource> lines_of(std::string_view text) {
    auto source = std::make_unique<MemoryLineSource>();
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        if (line == "\x0b") {
            source->add_idle();
        } else {
            source->add_line(std::string(line));
        }
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return source;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<LineSource> source;
    if (text.starts_with('\f')) {
        text.remove_prefix(1);
        const std::size_t half = text.find('\f');
        std::vector<std::pair<std::unique_ptr<LineSource>, std::string>> files;
        files.emplace_back(lines_of(text.substr(0, half)), "a.log");
        files.emplace_back(lines_of(half == std::string_view::npos ? "" : text.substr(half + 1)),
                           "b.log");
        source = std::make_unique<SourceChain>(std::move(files));
    } else {
        source = lines_of(text);
    }

    // A small attached-line store so that a full store is reached too.
    EntryStream stream(std::move(source), true, 4096);
    std::uint64_t last_line = 0;
    while (auto entry = stream.next()) {
        check(entry->line_number >= last_line);
        last_line = entry->line_number;
        for (const auto& cut : entry->cut_lines) {
            check(!cut || *cut < entry->attached.size());
        }
        std::size_t stored = 0;
        for (std::string_view line : entry->attached) stored += line.size();
        (void)stored;
        for (const auto& warning : entry->warnings) (void)display(warning);
        (void)display(entry->classification, entry->message);
    }
    const StreamCounters& c = stream.counters();
    check(c.entry_lines + c.leading_blank_lines + c.dropped_attached ==
          c.lines_read + c.split_pieces);
    check(stream.unclassified_lines().size() == c.orphan_lines);
    check(!stream.next());
    return 0;
}
