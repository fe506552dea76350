#include "app/files/zstd_input.h"

#include <zstd_errors.h>

#include <bit>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "app/files/compression.h"

namespace tessly::app {

namespace {

// The longest frame header: magic number, descriptor, window, dictionary ID
// and content size.
constexpr std::size_t kFrameHeaderMax = 18;

// Whether `bytes` (at least four) open a frame of the zstd format (RFC 8878, 3.1): a zstd
// frame or a skippable one. libzstd also decodes the formats of its pre-1.0 versions (2015-16),
// whose decoders, on damaged data, give bytes that depend on the buffer decoded into; logs are
// not compressed with those any more, so such a frame is not zstd data here.
bool opens_frame(std::string_view bytes) {
    const std::string_view magic = bytes.substr(0, 4);
    return magic == "\x28\xB5\x2F\xFD" || ((static_cast<unsigned char>(magic[0]) & 0xF0) == 0x50 &&
                                           magic.substr(1) == "\x2A\x4D\x18");
}

// The window the zstd frame at the start of `bytes` needs (RFC 8878,
// 3.1.1.1): the decoder keeps that much of the output to copy matches from.
// Nothing when `bytes` do not hold the header yet, or are not a frame (a
// skippable frame, damage: the decoder judges those).
std::optional<std::uint64_t> frame_window(std::string_view bytes) {
    if (bytes.size() < 6 || bytes.substr(0, 4) != "\x28\xB5\x2F\xFD") return std::nullopt;
    const auto descriptor = static_cast<unsigned char>(bytes[4]);
    if ((descriptor & 0x20) == 0) {
        const auto window = static_cast<unsigned char>(bytes[5]);
        const std::uint64_t base = std::uint64_t{1} << (10 + (window >> 3));
        return base + base / 8 * (window & 7);
    }
    // A single segment: the window is the whole content, whose size follows
    // the dictionary ID.
    constexpr std::size_t kDictionaryIdBytes[] = {0, 1, 2, 4};
    constexpr std::size_t kContentSizeBytes[] = {1, 2, 4, 8};
    const std::size_t at = 5 + kDictionaryIdBytes[descriptor & 3];
    const std::size_t n = kContentSizeBytes[descriptor >> 6];
    if (bytes.size() < at + n) return std::nullopt;
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < n; ++i)
        size |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    return n == 2 ? size + 256 : size;
}

}  // namespace

ZstdInput::ZstdInput(std::unique_ptr<ByteInput> file)
    : DecoderInput(std::move(file), ZSTD_DStreamInSize()), stream_(ZSTD_createDStream()) {
    if (stream_ == nullptr) {
        failure_ = "cannot start the zstd decoder";
        return;
    }
    // libzstd refuses windows over 128 MiB unless told otherwise; `zstd
    // --long` writes up to the limit every decompressor here keeps to.
    const int log = std::bit_width(kDecompressionLimit) - 1;
    ZSTD_DCtx_setParameter(stream_, ZSTD_d_windowLogMax, log);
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

std::ptrdiff_t ZstdInput::decode(char* dst, std::string& error) {
    if (!failure_.empty()) {
        error = failure_;
        return -1;
    }
    if (finished_) return 0;
    for (;;) {
        // A frame begins with its header, which says how much memory the
        // frame takes: all of it is read before the decoder allocates any.
        if (!fill(frame_done_ ? kFrameHeaderMax : 1, error)) return fail(error, 0, error);
        const std::span<const std::uint8_t> pending_in = pending();
        if (frame_done_ && pending_in.empty() && in_ended()) {
            // The input ends between frames: the end of the data, unless
            // there was no frame at all.
            if (frames_ == 0) return fail("premature eof", 0, error);
            finished_ = true;
            return 0;
        }
        if (frame_done_) {
            const std::string_view head(reinterpret_cast<const char*>(pending_in.data()),
                                        pending_in.size());
            if (head.size() >= 4 && !opens_frame(head)) {
                return fail(
                    frames_ == 0 ? "not in zstd format" : "trailing garbage after zstd data", 0,
                    error);
            }
            const auto window = frame_window(head);
            if (window && *window > kDecompressionLimit)
                return fail(decompression_limit_text(*window), 0, error);
        }
        ZSTD_inBuffer in{pending_in.data(), pending_in.size(), 0};
        ZSTD_outBuffer out{dst, kPiece, 0};
        const std::size_t ret = ZSTD_decompressStream(stream_, &out, &in);
        const std::size_t consumed = in.pos;
        take(consumed);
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
        if (pending().empty() && in_ended() && !frame_done_) return fail("premature eof", 0, error);
        if (consumed == 0 && !pending().empty()) return fail("corrupt zstd data", 0, error);
    }
}

}  // namespace tessly::app
