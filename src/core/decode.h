#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/raw_offsets.h"

namespace tessly::core {

// How the bytes of a line fared as UTF-8.
//
// mod_logfile cuts a record at its 2048-byte write buffer, possibly inside a
// character, and the next record follows right after the cut; a file can also
// end inside a character. A multi-byte sequence cut short where a record can
// end (at the end of the line, or right before a record glued on: a UUID and
// blank, or a timestamp) is such a cut, and is no news to the operator. Any
// other ill-formed byte is text in another encoding (a Latin-1 caller name:
// "Jos\xE9 ...") or damage, and worth a warning.
struct LineDecoding {
    enum class Status : std::uint8_t {
        Valid,      // well-formed UTF-8
        Truncated,  // every ill-formed part was a sequence cut short where a record can end
        Invalid,    // some other ill-formed part
    };
    Status status = Status::Valid;
    // Truncated: offset of the first cut-short sequence. Invalid: offset of
    // the first other ill-formed part. Valid: 0.
    std::size_t offset = 0;
    friend bool operator==(const LineDecoding&, const LineDecoding&) = default;
};

struct DecodedLine {
    std::string_view text;  // a view into the input bytes, or into `storage`
    LineDecoding decoding;
};

// Line bytes to text: drops one trailing line feed, and replaces each maximal
// ill-formed subsequence by one U+FFFD (the Unicode practice of substituting
// maximal subparts). Valid input is returned as a view of `bytes` without a
// copy; only a line that needs replacements is written into `storage`. When
// `widenings` is given it receives where the text runs ahead of the bytes
// (see RawOffsets); it is left empty for valid input.
DecodedLine decode_line(std::string_view bytes, std::string& storage,
                        std::vector<Widening>* widenings = nullptr);

// The length of the longest prefix of `bytes` that is well-formed UTF-8 and
// does not end inside a sequence. Equal to bytes.size() for valid text.
std::size_t valid_utf8_prefix(std::string_view bytes);

// Whether all of `bytes` is well-formed UTF-8 (file names, environment values).
inline bool is_valid_utf8(std::string_view bytes) {
    return valid_utf8_prefix(bytes) == bytes.size();
}

}  // namespace tessly::core
