#include "app/files/gzip_input.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace tessly::app {

namespace {
constexpr std::size_t kInputBuffer = 64 * 1024;
// 15: the largest window; +16: the gzip wrapper only (no zlib or raw deflate).
constexpr int kGzipWindow = 15 + 16;
}  // namespace

GzipInput::GzipInput(std::unique_ptr<ByteInput> file)
    : file_(std::move(file)), in_(new Bytef[kInputBuffer]) {
    if (inflateInit2(&stream_, kGzipWindow) != Z_OK)
        failure_ = stream_.msg ? stream_.msg : "cannot start the gzip decoder";
}

GzipInput::~GzipInput() {
    inflateEnd(&stream_);
}

std::ptrdiff_t GzipInput::fail(std::string text, std::size_t produced, std::string& error) {
    failure_ = std::move(text);
    if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
    error = failure_;
    return -1;
}

std::ptrdiff_t GzipInput::read(char* dst, std::size_t size, std::string& error) {
    if (!failure_.empty()) {
        error = failure_;
        return -1;
    }
    if (finished_) return 0;
    size = std::min<std::size_t>(size, UINT_MAX);
    for (;;) {
        if (in_pos_ == in_len_ && !in_ended_) {
            const std::ptrdiff_t n =
                file_->read(reinterpret_cast<char*>(in_.get()), kInputBuffer, error);
            if (n < 0) return fail(error, 0, error);
            in_pos_ = 0;
            in_len_ = static_cast<std::size_t>(n);
            in_ended_ = n == 0;
        }
        if (member_start_ && in_pos_ == in_len_ && in_ended_) {
            // The input ends between members: the end of the data, unless
            // there was no member at all.
            if (members_ == 0) return fail("premature eof", 0, error);
            finished_ = true;
            return 0;
        }
        stream_.next_in = in_.get() + in_pos_;
        stream_.avail_in = static_cast<uInt>(in_len_ - in_pos_);
        stream_.next_out = reinterpret_cast<Bytef*>(dst);
        stream_.avail_out = static_cast<uInt>(size);
        const int ret = inflate(&stream_, Z_NO_FLUSH);
        const std::size_t consumed = (in_len_ - in_pos_) - stream_.avail_in;
        const std::size_t produced = size - stream_.avail_out;
        in_pos_ += consumed;

        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_MEM_ERROR ||
            ret == Z_STREAM_ERROR) {
            const std::string text = stream_.msg ? stream_.msg : "data error";
            if (member_start_ && text == "incorrect header check") {
                return fail(
                    members_ == 0 ? "not in gzip format" : "trailing garbage after gzip data",
                    produced, error);
            }
            return fail("corrupt gzip data: " + text, produced, error);
        }
        if (consumed > 0) member_start_ = false;
        if (ret == Z_STREAM_END) {
            // Another member may follow, as in files that were appended to.
            ++members_;
            member_start_ = true;
            inflateReset(&stream_);
        }
        if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
        if (ret == Z_STREAM_END) continue;
        if (in_pos_ == in_len_ && in_ended_) return fail("premature eof", 0, error);
        if (consumed == 0 && in_pos_ < in_len_) return fail("corrupt gzip data", 0, error);
    }
}

}  // namespace tessly::app
