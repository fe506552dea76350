#include "app/files/gzip_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

namespace tessly::app {

namespace {
constexpr std::size_t kInputBuffer = 64 * 1024;
// 15: the largest window; +16: the gzip wrapper only (no zlib or raw deflate).
constexpr int kGzipWindow = 15 + 16;
// The two bytes every gzip member starts with (RFC 1952, 2.3.1).
constexpr std::array<std::uint8_t, 2> kMagic = {0x1F, 0x8B};
}  // namespace

GzipInput::GzipInput(std::unique_ptr<ByteInput> file)
    : DecoderInput(std::move(file), kInputBuffer) {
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

std::ptrdiff_t GzipInput::decode(char* dst, std::string& error) {
    if (!failure_.empty()) {
        error = failure_;
        return -1;
    }
    if (finished_) return 0;
    for (;;) {
        // A member starts with the two magic bytes: anything else where one
        // could start is not gzip data, whatever zlib would make of it.
        if (!fill(member_start_ ? kMagic.size() : 1, error)) return fail(error, 0, error);
        const std::span<const std::uint8_t> in = pending();
        if (member_start_) {
            if (in.empty() && in_ended()) {
                // The input ends between members: the end of the data,
                // unless there was no member at all.
                if (members_ == 0) return fail("premature eof", 0, error);
                finished_ = true;
                return 0;
            }
            const std::size_t n = std::min(in.size(), kMagic.size());
            if (!std::equal(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n),
                            kMagic.begin())) {
                return fail(
                    members_ == 0 ? "not in gzip format" : "trailing garbage after gzip data", 0,
                    error);
            }
        }
        stream_.next_in = const_cast<Bytef*>(in.data());
        stream_.avail_in = static_cast<uInt>(in.size());
        stream_.next_out = reinterpret_cast<Bytef*>(dst);
        stream_.avail_out = static_cast<uInt>(kPiece);
        const int ret = inflate(&stream_, Z_NO_FLUSH);
        const std::size_t consumed = in.size() - stream_.avail_in;
        const std::size_t produced = kPiece - stream_.avail_out;
        take(consumed);

        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_MEM_ERROR ||
            ret == Z_STREAM_ERROR) {
            return fail(
                std::string("corrupt gzip data: ") + (stream_.msg ? stream_.msg : "data error"),
                produced, error);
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
        if (pending().empty() && in_ended()) return fail("premature eof", 0, error);
        if (consumed == 0 && !pending().empty()) return fail("corrupt gzip data", 0, error);
    }
}

}  // namespace tessly::app
