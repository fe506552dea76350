#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/files/byte_input.h"

namespace tessly::app {

// Decompresses a gzip file on the fly with zlib. Every member of a file made
// of several concatenated members is decoded, as `zcat` does. Bytes after the
// last member that do not start another one are a read error.
class GzipInput final : public ByteInput {
  public:
    explicit GzipInput(std::unique_ptr<ByteInput> file);
    ~GzipInput() override;
    GzipInput(const GzipInput&) = delete;
    GzipInput& operator=(const GzipInput&) = delete;

    // Errors read "not in gzip format", "premature eof" (the file ends inside
    // a member), "trailing garbage after gzip data", or "corrupt gzip data:"
    // and zlib's own text. Output decoded before an error is returned first;
    // the error follows on the next read.
    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override;

  private:
    std::ptrdiff_t fail(std::string text, std::size_t produced, std::string& error);

    std::unique_ptr<ByteInput> file_;
    z_stream stream_{};
    std::unique_ptr<Bytef[]> in_;
    std::size_t in_pos_ = 0;
    std::size_t in_len_ = 0;
    bool in_ended_ = false;
    bool member_start_ = true;   // no byte of the current member was taken yet
    std::uint64_t members_ = 0;  // members decoded to their end
    bool finished_ = false;
    std::string failure_;  // sticky: every later read fails with it
};

}  // namespace tessly::app
