#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/entry/entry_gate.h"
#include "core/entry/record_splitter.h"

namespace tessly::core {

// What the entry stream holds when it offers a run of lines to pass over: nothing open, or an
// entry it skims (one that lacks the searched term so far).
struct SkipStart {
    bool skimming = false;
    bool ruled_out = false;                // the skimmed entry is ruled out by its first line
    std::optional<std::string_view> uuid;  // the skimmed entry's channel UUID
    std::size_t held_bytes = 0;            // the bytes of its pieces already held
    RecordSplitter::State splitter;
};

// How much of a run of lines the stream may pass over unbuilt, and what passing does to it.
struct SkipPlan {
    std::size_t bytes = 0;  // from the run's start; ends where an entry begins
    std::uint64_t lines = 0;
    std::uint64_t entries = 0;  // entries that begin in the passed lines
    RecordSplitter::State splitter;
    std::optional<std::string_view> last_timestamp;  // the last one the passed lines carry
    // Lines after the passed ones to read one by one before offering a run again: those of
    // the entry that holds the term or needs the whole stream (0 when the run simply ended).
    std::uint64_t read_one_by_one = 0;
};

// Plans a pass over `run` (whole lines with their line feeds) in which no line before the one
// holding byte `hit` (npos: none) holds the searched term, so that no entry that ends before
// that line is wanted. The passed lines make whole entries, each counted, except the first
// lines when they continue the skimmed entry of `start`, which then ends unwanted.
//
// With `ruler`, entries it rules out by their first line are passed whole wherever the hit is.
//
// The plan follows the stream's own rules for where an entry begins, codec negotiations that
// take in later records included. It stops before the entry of the hit line and before any
// line the stream must see: an orphan or leading blank line, a line holding glued records, or
// an entry grown past what the stream skims.
SkipPlan plan_skip(std::string_view run, std::size_t hit, const SkipStart& start,
                   RecordSplitter& splitter, const EntryGate* ruler = nullptr);

}  // namespace tessly::core
