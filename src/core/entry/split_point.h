#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessly::core {

// Where a log may be cut in two so that each part, read by an entry stream of its own, makes
// the entries the whole makes on either side of the cut: the start of a line that begins an
// entry whatever came before it.
//
// That is a full line (channel UUID, timestamp) that is no "Codec Compare" record, which may
// continue a negotiation, right after another full line shorter than mod_logfile's write
// buffer: that one begins a record of its own that no buffer cut reaches past, so no cut
// warning is left waiting for the entry after it, and nothing the stream carries (an open
// entry, the timestamp inherited, where the next cut falls) crosses the cut.
//
// `window` holds bytes from somewhere inside a log; the result is the offset in it of the first
// such line after its first line feed, or nothing. Only whole lines are looked at.
std::optional<std::size_t> find_split_point(std::string_view window);

}  // namespace tessly::core
