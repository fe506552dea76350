#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/files/byte_input.h"
#include "app/files/decoder_input.h"

namespace tessly::app {

// Decompresses a gzip file on the fly with zlib. Every member of a file made
// of several concatenated members is decoded, as `zcat` does. Bytes after the
// last member that do not start another one are a read error.
// Errors read "not in gzip format", "premature eof" (the file ends inside
// a member), "trailing garbage after gzip data" (bytes after a member
// that do not start with gzip's magic number), or "corrupt gzip data:"
// and zlib's own text.
class GzipInput final : public DecoderInput {
  public:
    explicit GzipInput(std::unique_ptr<ByteInput> file);
    ~GzipInput() override;
    GzipInput(const GzipInput&) = delete;
    GzipInput& operator=(const GzipInput&) = delete;

  private:
    std::ptrdiff_t decode(char* dst, std::string& error) override;
    std::ptrdiff_t fail(std::string text, std::size_t produced, std::string& error);

    z_stream stream_{};
    bool member_start_ = true;   // no byte of the current member was taken yet
    std::uint64_t members_ = 0;  // members decoded to their end
    bool finished_ = false;
    std::string failure_;  // sticky: every later read fails with it
};

}  // namespace tessly::app
