#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/files/byte_input.h"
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
    bool ok() const { return !error; }
};

// A buffered reader over a ByteInput, able to read up to and including the
// next line feed. The buffer grows for lines longer than it.
class ByteReader {
  public:
    static constexpr std::size_t kDefaultBuffer = 64 * 1024;

    explicit ByteReader(std::unique_ptr<ByteInput> input, std::size_t buffer = kDefaultBuffer);

    // The bytes up to and including the next line feed; or, when the input
    // has no more for now, whatever is buffered (a line without its line
    // feed), possibly nothing.
    ReadResult read_line();

    // The next bytes in any amount (all that is buffered, or one refill);
    // empty at the end of the input.
    ReadResult read_block();

    // Forgets the buffered bytes (after the input was repositioned).
    void discard_buffer();

    ByteInput& input() { return *input_; }

  private:
    bool refill(std::string& error);  // false on a read error
    void extend_valid();              // checks UTF-8 on from `valid_`

    std::unique_ptr<ByteInput> input_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;  // first unread byte
    std::size_t scan_ = 0;   // bytes before this (from begin_) hold no line feed
    std::size_t end_ = 0;    // end of the buffered bytes
    // Bytes from the line start at or before begin_ up to here are known to
    // be well-formed UTF-8.
    std::size_t valid_ = 0;
    std::size_t last_read_ = 0;
};

// Opens a file for reading, decompressed as its name promises (".xz", ".gz",
// ".zst"), or else as its first bytes say (see compression.h). Fails with
// the operating system's error text; a file in another format than its name
// promises fails on the first read.
Opened<ByteReader> open_reader(const std::filesystem::path& path);

// Opens a file descriptor for reading; -1 with `error` set on failure.
int open_file(const std::filesystem::path& path, std::string& error);

}  // namespace tessly::app
