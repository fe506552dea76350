#include "app/files/zstd_input.h"

#include <zstd_errors.h>

#include <utility>

namespace tessly::app {

namespace {
const std::size_t kInputBuffer = ZSTD_DStreamInSize();
}  // namespace

ZstdInput::ZstdInput(std::unique_ptr<ByteInput> file)
    : file_(std::move(file)), stream_(ZSTD_createDStream()), in_(new char[kInputBuffer]) {
    if (stream_ == nullptr) failure_ = "cannot start the zstd decoder";
}

ZstdInput::~ZstdInput() {
    ZSTD_freeDStream(stream_);
}

std::ptrdiff_t ZstdInput::fail(std::string text, std::size_t produced, std::string& error) {
    failure_ = std::move(text);
    if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
    error = failure_;
    return -1;
}

std::ptrdiff_t ZstdInput::read(char* dst, std::size_t size, std::string& error) {
    if (!failure_.empty()) {
        error = failure_;
        return -1;
    }
    if (finished_) return 0;
    for (;;) {
        if (in_pos_ == in_len_ && !in_ended_) {
            const std::ptrdiff_t n = file_->read(in_.get(), kInputBuffer, error);
            if (n < 0) return fail(error, 0, error);
            in_pos_ = 0;
            in_len_ = static_cast<std::size_t>(n);
            in_ended_ = n == 0;
        }
        if (frame_done_ && in_pos_ == in_len_ && in_ended_) {
            // The input ends between frames: the end of the data, unless
            // there was no frame at all.
            if (frames_ == 0) return fail("premature eof", 0, error);
            finished_ = true;
            return 0;
        }
        ZSTD_inBuffer in{in_.get(), in_len_, in_pos_};
        ZSTD_outBuffer out{dst, size, 0};
        const std::size_t ret = ZSTD_decompressStream(stream_, &out, &in);
        const std::size_t consumed = in.pos - in_pos_;
        in_pos_ = in.pos;
        if (ZSTD_isError(ret)) {
            if (frame_done_ && ZSTD_getErrorCode(ret) == ZSTD_error_prefix_unknown) {
                return fail(
                    frames_ == 0 ? "not in zstd format" : "trailing garbage after zstd data",
                    out.pos, error);
            }
            return fail(std::string("corrupt zstd data: ") + ZSTD_getErrorName(ret), out.pos,
                        error);
        }
        // 0: a frame was decoded and flushed to its end; another may follow.
        if (ret == 0) {
            if (!frame_done_ || consumed > 0) ++frames_;
            frame_done_ = true;
        } else if (consumed > 0 || out.pos > 0) {
            frame_done_ = false;
        }
        if (out.pos > 0) return static_cast<std::ptrdiff_t>(out.pos);
        if (in_pos_ == in_len_ && in_ended_ && !frame_done_) return fail("premature eof", 0, error);
        if (consumed == 0 && in_pos_ < in_len_) return fail("corrupt zstd data", 0, error);
    }
}

}  // namespace tessly::app
