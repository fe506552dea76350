#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/files/byte_input.h"

namespace tessly::app {

// What the xz, gzip and zstd readers share: the compressed bytes they take
// and the decoded bytes they give are cut into pieces that depend on the
// data alone. The compressed file is read until the buffer is full (or the
// file ends), however few bytes a pipe hands over at a time, and the decoder
// is always asked for kPiece bytes, however much a caller wants. A library
// fed the same pieces decodes the same bytes, so on damaged data the bytes
// handed out before the error, and the error itself, are the same however
// the file arrives and however it is read.
class DecoderInput : public ByteInput {
  public:
    // Decoded bytes asked of the decoder at a time.
    static constexpr std::size_t kPiece = 64 * 1024;

    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) final;

  protected:
    DecoderInput(std::unique_ptr<ByteInput> file, std::size_t buffer);

    // Decodes up to kPiece bytes into `dst`: the number decoded, 0 at the
    // end of the data, or -1 with `error` set. Output decoded before an error
    // is returned first; the error follows on the next call.
    virtual std::ptrdiff_t decode(char* dst, std::string& error) = 0;

    // The compressed bytes read and not yet taken.
    std::span<const std::uint8_t> pending() const {
        return {in_.get() + in_pos_, in_len_ - in_pos_};
    }
    void take(std::size_t n) { in_pos_ += n; }
    // The file has nothing more: what is pending is all there is.
    bool in_ended() const { return in_ended_; }
    // Makes at least `want` bytes pending (fewer only where the file ends):
    // the pending bytes move to the front of the buffer and the file is read
    // until the buffer is full. False with `error` set on a read error.
    bool fill(std::size_t want, std::string& error);

  private:
    std::unique_ptr<ByteInput> file_;
    std::unique_ptr<std::uint8_t[]> in_;
    std::size_t in_capacity_;
    std::size_t in_pos_ = 0;
    std::size_t in_len_ = 0;
    bool in_ended_ = false;
    // Decoded bytes not yet handed out, for callers asking less than kPiece.
    std::unique_ptr<char[]> out_;
    std::size_t out_pos_ = 0;
    std::size_t out_len_ = 0;
};

}  // namespace tessly::app
