#pragma once

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/files/byte_input.h"

namespace tessly::app {

// Decompresses an xz file on the fly with liblzma. Every stream of a file
// made of several concatenated streams is decoded, as `xz -d` does, so no
// log line is dropped after the first stream. Bytes after the last stream
// that are not stream padding are a read error.
class XzInput final : public ByteInput {
  public:
    explicit XzInput(std::unique_ptr<ByteInput> file);
    ~XzInput() override;
    XzInput(const XzInput&) = delete;
    XzInput& operator=(const XzInput&) = delete;

    // Errors read "premature eof" (the file ends inside a stream), "corrupt
    // xz stream" (the decoder stopped taking input), decompression_limit_text,
    // or liblzma's own error texts. Output decoded before an error is returned first; the error
    // follows on the next read.
    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override;

  private:
    std::unique_ptr<ByteInput> file_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::unique_ptr<std::uint8_t[]> in_;
    std::size_t in_pos_ = 0;
    std::size_t in_len_ = 0;
    bool in_ended_ = false;
    bool finished_ = false;
    std::string failure_;  // sticky: every later read fails with it
};

// The text of one of liblzma's error codes.
std::string lzma_error_text(lzma_ret ret);

}  // namespace tessly::app
