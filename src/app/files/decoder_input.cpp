/*
 * Lets a subclass decode compressed data while callers read decoded bytes in any sizes. fill keeps
 * the compressed buffer compacted and as full as the file allows. read passes decoded pieces
 * straight to large callers and keeps one piece in out_ for small ones.
 */
#include "app/files/decoder_input.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessly::app {

DecoderInput::DecoderInput(std::unique_ptr<ByteInput> file, std::size_t buffer)
    : file_(std::move(file)), in_(new std::uint8_t[buffer]), in_capacity_(buffer) {}

bool DecoderInput::fill(std::size_t want, std::string& error) {
    if (in_len_ - in_pos_ >= want || in_ended_) return true;
    // Pending bytes move to the front: with in_pos_ 10 and in_len_ 30, the 20 bytes move and
    // in_len_ becomes 20.
    std::memmove(in_.get(), in_.get() + in_pos_, in_len_ - in_pos_);
    in_len_ -= in_pos_;
    in_pos_ = 0;
    while (in_len_ < in_capacity_) {
        const std::ptrdiff_t n = file_->read(reinterpret_cast<char*>(in_.get() + in_len_),
                                             in_capacity_ - in_len_, error);
        if (n < 0) return false;
        if (n == 0) {
            in_ended_ = true;
            break;
        }
        in_len_ += static_cast<std::size_t>(n);
    }
    return true;
}

std::ptrdiff_t DecoderInput::read(char* dst, std::size_t size, std::string& error) {
    if (out_pos_ == out_len_) {
        // A caller with room for a whole piece gets it straight from the decoder.
        if (size >= kPiece) return decode(dst, error);
        // The piece buffer is allocated only on the first small read.
        if (!out_) out_.reset(new char[kPiece]);
        const std::ptrdiff_t n = decode(out_.get(), error);
        // At the end or on an error nothing is kept, so the next call asks the decoder again.
        if (n <= 0) return n;
        out_pos_ = 0;
        out_len_ = static_cast<std::size_t>(n);
    }
    // With size 100 and a full 64 KiB piece, 100 bytes are copied and the rest waits for later
    // calls.
    const std::size_t n = std::min(size, out_len_ - out_pos_);
    std::memcpy(dst, out_.get() + out_pos_, n);
    out_pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
}

}  // namespace tessly::app
