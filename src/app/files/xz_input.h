#pragma once

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/files/byte_input.h"
#include "app/files/decoder_input.h"

namespace tessly::app {

// Decompresses an xz file on the fly with liblzma. Every stream of a file
// made of several concatenated streams is decoded, as `xz -d` does, so no
// log line is dropped after the first stream. Bytes after the last stream
// that are not stream padding are a read error.
// Errors read "premature eof" (the file ends inside a stream), "corrupt
// xz stream" (the decoder stopped taking input), decompression_limit_text,
// or liblzma's own error texts.
class XzInput final : public DecoderInput {
  public:
    explicit XzInput(std::unique_ptr<ByteInput> file);
    ~XzInput() override;
    XzInput(const XzInput&) = delete;
    XzInput& operator=(const XzInput&) = delete;

  private:
    std::ptrdiff_t decode(char* dst, std::string& error) override;

    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool finished_ = false;
    std::string failure_;  // sticky: every later read fails with it
};

// The text of one of liblzma's error codes.
std::string lzma_error_text(lzma_ret ret);

}  // namespace tessly::app
