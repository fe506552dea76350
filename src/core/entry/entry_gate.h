#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/line.h"

namespace tessly::core {

// What a consumer of an entry stream can possibly want, told from the raw text of an entry's
// lines. A search for one call's UUID wants a few hundred entries out of millions; the stream
// asks the gate about each line it reads and builds only the entries that may be wanted, so
// the rest cost no copies, no classification and no block parsing.
//
// A gate names up to 31 terms, as bits 0 to 30. An entry may be wanted only when its lines, each
// taken whole as read, together hold every term; an entry that lacks one is never wanted. A
// gate must never report a term absent from a line that holds it.
//
// A gate may also rule an entry out by its first line alone (a level or a date the consumer
// does not want): then none of its lines is looked at.
class EntryGate {
  public:
    virtual ~EntryGate() = default;

    // Every term an entry needs, as bits (0: none, when the gate only rules out by first lines).
    virtual std::uint32_t terms() const = 0;
    // Which of the `missing` terms occur in `line`.
    virtual std::uint32_t found(std::string_view line, std::uint32_t missing) const = 0;

    // Whether an entry that begins with `first` is never wanted, whatever else it holds. A
    // gate that may say so returns true from `rules_out_starts`.
    virtual bool rules_out(const LogLine& first) const {
        (void)first;
        return false;
    }
    virtual bool rules_out_starts() const { return false; }

    // A term the gate can look for in many lines at once (its bit), or 0 for none.
    virtual std::uint32_t searched_term() const { return 0; }
    // For `searched_term`, in `lines` (whole lines with their line feeds): the earliest end of
    // an occurrence (no occurrence ends before it; 0 is the start), or npos when no line holds
    // the term. A position inside a line that does not hold it is allowed, never a miss.
    virtual std::size_t search(std::string_view lines) const {
        (void)lines;
        return 0;
    }
};

}  // namespace tessly::core
