#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/files/byte_input.h"
#include "app/files/long_line.h"
#include "app/files/opened.h"

namespace tessly::app {

// What one read of a ByteReader gave.
struct ReadResult {
    // The bytes read; a view into the reader's buffer, valid until its next
    // call. Empty when the input has nothing more (for now).
    std::string_view bytes;
    std::optional<std::string> error;  // set when the read failed
    // read_line only: the bytes are known to be well-formed UTF-8 (the
    // buffer is checked a block at a time, so most lines need no decoding).
    bool valid_utf8 = false;
    // read_line only: the line goes on after these bytes; they end at the
    // longest line the reader hands out, not at a line feed.
    bool cut = false;
    bool ok() const { return !error; }
};

// A buffered reader over a ByteInput, able to read up to and including the
// next line feed. The buffer grows for lines longer than it, up to the
// longest line it hands out whole (kLongLine); a longer line comes in pieces.
class ByteReader {
  public:
    static constexpr std::size_t kDefaultBuffer = 128 * 1024;

    explicit ByteReader(std::unique_ptr<ByteInput> input, std::size_t buffer = kDefaultBuffer,
                        std::size_t longest_line = kLongLine);

    // The bytes up to and including the next line feed; or, when the input
    // has no more for now, whatever is buffered (a line without its line
    // feed), possibly nothing. A line longer than `longest_line` (its line
    // feed not counted) comes as pieces of at most that size, each but the
    // last marked `cut`; no piece ends inside a UTF-8 character.
    // When the input fails, the bytes read before the failure come first, as
    // a last line without line feed, and the error with the next call.
    ReadResult read_line();

    // The next bytes in any amount (all that is buffered, or one refill);
    // empty at the end of the input.
    ReadResult read_block();

    // The complete lines buffered from the next unread byte on: each with its line feed,
    // well-formed UTF-8 and no longer than `longest_line`. Reads more first only when no whole
    // line is buffered, as read_line does. `offset` is where they begin in what this reader has
    // read (a repositioned input counts on from the bytes discarded). May be empty: read_line is
    // always right.
    struct Lines {
        std::string_view text;
        std::uint64_t offset = 0;
    };
    Lines peek_lines();
    // Takes the first `bytes` of the last peek_lines() as read.
    void pass(std::size_t bytes);

    // Forgets the buffered bytes (after the input was repositioned).
    void discard_buffer();

    ByteInput& input() { return *input_; }

  private:
    bool refill(std::string& error);  // false on a read error
    void extend_valid();              // checks UTF-8 on from `valid_`
    ReadResult cut_line();            // the first piece of a line too long to hand out whole
    ReadResult rest();                // whatever is buffered, as a line without line feed

    std::unique_ptr<ByteInput> input_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t longest_line_;
    std::size_t begin_ = 0;  // first unread byte
    std::size_t scan_ = 0;   // bytes before this (from begin_) hold no line feed
    std::size_t end_ = 0;    // end of the buffered bytes
    // Bytes from the line start at or before begin_ up to here are known to
    // be well-formed UTF-8.
    std::size_t valid_ = 0;
    std::size_t last_read_ = 0;
    std::uint64_t base_ = 0;              // where buffer_[0] is in the bytes read
    bool drained_ = false;                // a read for peek_lines found the input's end
    std::optional<std::string> failure_;  // an error held back behind the bytes read before it
};

// Opens a file for reading, decompressed as its name promises (".xz", ".gz",
// ".zst"), or else as its first bytes say (see compression.h). Fails with
// the operating system's error text, or kNotRegular; a file in another
// format than its name promises fails on the first read.
Opened<ByteReader> open_reader(const std::filesystem::path& path);

// Why a path that names a FIFO, a socket or a device is not read.
inline constexpr std::string_view kNotRegular = "not a regular file";

// Opens a file descriptor for reading: a regular file (or a directory, whose
// reads fail), never anything that could block the opening or never end.
// -1 on failure, with `error` set to the system's text or kNotRegular, and
// `errnum` (when given) to the error number, or 0 for kNotRegular.
int open_file(const std::filesystem::path& path, std::string& error, int* errnum = nullptr);

}  // namespace tessly::app
