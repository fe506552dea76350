#pragma once

#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/files/byte_input.h"
#include "app/files/decoder_input.h"

namespace tessly::app {

// Decompresses a zstd file on the fly with libzstd. Every frame of a file
// made of several concatenated frames is decoded, as `zstdcat` does.
// Errors read "not in zstd format", "premature eof" (the file ends inside
// a frame), "trailing garbage after zstd data", decompression_limit_text
// (a frame's window is over kDecompressionLimit), or "corrupt zstd data:"
// and libzstd's own text.
class ZstdInput final : public DecoderInput {
  public:
    explicit ZstdInput(std::unique_ptr<ByteInput> file);
    ~ZstdInput() override;
    ZstdInput(const ZstdInput&) = delete;
    ZstdInput& operator=(const ZstdInput&) = delete;

  private:
    std::ptrdiff_t decode(char* dst, std::string& error) override;
    std::ptrdiff_t fail(std::string text, std::size_t produced, std::string& error);

    ZSTD_DStream* stream_;
    bool frame_done_ = true;    // the last frame was decoded and flushed to its end
    std::uint64_t frames_ = 0;  // frames decoded to their end
    bool finished_ = false;
    std::string failure_;  // sticky: every later read fails with it
};

}  // namespace tessly::app
