#pragma once

#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/files/byte_input.h"

namespace tessly::app {

// Decompresses a zstd file on the fly with libzstd. Every frame of a file
// made of several concatenated frames is decoded, as `zstdcat` does.
class ZstdInput final : public ByteInput {
  public:
    explicit ZstdInput(std::unique_ptr<ByteInput> file);
    ~ZstdInput() override;
    ZstdInput(const ZstdInput&) = delete;
    ZstdInput& operator=(const ZstdInput&) = delete;

    // Errors read "not in zstd format", "premature eof" (the file ends inside
    // a frame), "trailing garbage after zstd data", decompression_limit_text
    // (a frame's window is over kDecompressionLimit), or "corrupt zstd data:"
    // and libzstd's own text. Output decoded before an error is returned
    // first; the error follows on the next read.
    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override;

  private:
    std::ptrdiff_t fail(std::string text, std::size_t produced, std::string& error);
    // Moves the unread input to the front and reads more behind it; false on
    // a read error.
    bool read_more(std::string& error);

    std::unique_ptr<ByteInput> file_;
    ZSTD_DStream* stream_;
    std::unique_ptr<char[]> in_;
    std::size_t in_pos_ = 0;
    std::size_t in_len_ = 0;
    bool in_ended_ = false;
    bool frame_done_ = true;    // the last frame was decoded and flushed to its end
    std::uint64_t frames_ = 0;  // frames decoded to their end
    bool finished_ = false;
    std::string failure_;  // sticky: every later read fails with it
};

}  // namespace tessly::app
