// Entry assembly over arbitrary text: lines of any length, NUL bytes, binary garbage, glued and
// cut records. Checks that every line ends up in exactly one place, that nothing an entry
// reports points outside it, that the glued-record splitter loses no byte, and that a gated
// stream hands out exactly the entries of the plain one that may hold its terms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry_gate.h"
#include "core/entry/entry_stream.h"
#include "core/entry/record_splitter.h"
#include "core/entry/source_chain.h"

namespace {

using namespace tessly::core;

void check(bool condition) {
    if (!condition) std::abort();
}

// The input is split at line feeds; a form feed at the very start makes each form feed a
// boundary between files read through a chain, and each "\x0b" line becomes an idle report of
// a follower. `lines` counts the lines given to the sources.
std::unique_ptr<MemoryLineSource> lines_of(std::string_view text, std::uint64_t& lines) {
    auto source = std::make_unique<MemoryLineSource>();
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        if (line == "\x0b") {
            source->add_idle();
        } else {
            source->add_line(std::string(line));
            ++lines;
        }
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return source;
}

std::unique_ptr<LineSource> source_of(std::string_view text, std::uint64_t& lines) {
    if (!text.starts_with('\f')) return lines_of(text, lines);
    text.remove_prefix(1);
    std::vector<std::pair<std::unique_ptr<LineSource>, std::string>> files;
    for (;;) {
        const std::size_t ff = text.find('\f');
        files.emplace_back(lines_of(text.substr(0, ff), lines),
                           "file" + std::to_string(files.size()));
        if (ff == std::string_view::npos) break;
        text.remove_prefix(ff + 1);
    }
    return std::make_unique<SourceChain>(std::move(files));
}

// Up to two terms of one byte each, taken from the input's first bytes, so that some entries
// hold them and some do not.
class ByteGate final : public EntryGate {
  public:
    explicit ByteGate(std::string_view text) : bytes_(text.substr(0, 2)) {}
    bool empty() const { return bytes_.empty(); }
    std::uint32_t terms() const override { return (1u << bytes_.size()) - 1; }
    std::uint32_t found(std::string_view line, std::uint32_t missing) const override {
        std::uint32_t hit = 0;
        for (std::size_t i = 0; i < bytes_.size(); ++i)
            if ((missing >> i & 1u) && line.find(bytes_[i]) != std::string_view::npos)
                hit |= 1u << i;
        return hit;
    }
    // Whether the entry's own texts hold every term: then its lines do, and it must be built.
    bool wanted(const LogEntry& e) const {
        for (const char b : bytes_) {
            bool held = (e.uuid && e.uuid->find(b) != std::string::npos) ||
                        e.message.find(b) != std::string::npos;
            for (std::string_view line : e.attached) held = held || line.find(b) != line.npos;
            if (!held) return false;
        }
        return true;
    }

  private:
    std::string_view bytes_;
};

void check_plain(std::string_view text) {
    // A small attached-line store so that a full store is reached too.
    std::uint64_t lines = 0;
    EntryStream stream(source_of(text, lines), true, 4096);
    std::uint64_t last_line = 0;
    while (const LogEntry* entry = stream.advance()) {
        check(entry->line_number >= last_line);
        last_line = entry->line_number;
        for (const auto& cut : entry->cut_lines) {
            check(!cut || *cut < entry->attached.size());
        }
        for (const auto& warning : entry->warnings) (void)display(warning);
        check(!display(entry->classification, entry->message).empty());
    }
    const StreamCounters& c = stream.counters();
    // Every line given is read as a line, whatever bytes it holds.
    check(c.lines_read == lines);
    check(c.entry_lines + c.leading_blank_lines + c.dropped_attached ==
          c.lines_read + c.split_pieces);
    check(stream.unclassified_lines().size() == c.orphan_lines);
    check(!stream.next());
}

// The pieces of every line, in order, are the line.
void check_splitter(std::string_view text) {
    RecordSplitter splitter;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf);
        std::string joined;
        for (const RecordPiece& piece :
             splitter.split(line, line.size() + 1, parse_line(line).kind))
            joined.append(piece.text);
        check(joined == line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
}

// Skimming changes nothing but which entries come out.
void check_gated(std::string_view text) {
    const ByteGate gate(text);
    if (gate.empty()) return;
    std::uint64_t lines = 0;
    EntryStream plain(source_of(text, lines));
    EntryStream gated(source_of(text, lines));
    gated.set_gate(&gate);
    std::uint64_t entries = 0;
    std::uint64_t handed_out = 0;
    std::optional<LogEntry> next_gated = gated.next();
    while (const LogEntry* entry = plain.advance()) {
        ++entries;
        if (next_gated && *next_gated == *entry) {
            ++handed_out;
            next_gated = gated.next();
        } else {
            check(!gate.wanted(*entry));
        }
    }
    check(!next_gated);
    const StreamCounters& p = plain.counters();
    const StreamCounters& g = gated.counters();
    check(g.lines_read == p.lines_read && g.split_pieces == p.split_pieces);
    check(g.entry_lines + g.dropped_attached == p.entry_lines + p.dropped_attached);
    check(handed_out + g.skipped_entries == entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_plain(text);
    check_splitter(text);
    check_gated(text);
    return 0;
}
