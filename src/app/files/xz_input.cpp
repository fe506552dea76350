/*
 * Decodes xz data read from a ByteInput through liblzma, returning one output piece per decode
 * call. The constructor opens a decoder for concatenated streams under the shared decompression
 * limit. A setup failure is stored in failure_ and reported by the first decode. Each decode
 * refills the buffered input and feeds what is pending to lzma_code. It then drops the consumed
 * bytes with take and loops until output appears, the stream ends, or a failure sticks.
 */
#include "app/files/xz_input.h"

#include <cstdint>
#include <utility>

#include "app/files/compression.h"

namespace tessly::app {

namespace {
// Compressed bytes read from the file at a time.
constexpr std::size_t kInputBuffer = 64 * 1024;
}  // namespace

// Any code without its own case falls back to the internal-error text.
std::string lzma_error_text(lzma_ret ret) {
    switch (ret) {
        case LZMA_DATA_ERROR:
            return "lzma data error";
        case LZMA_OPTIONS_ERROR:
            return "invalid options";
        case LZMA_FORMAT_ERROR:
            return "stream/file format not recognized";
        case LZMA_MEMLIMIT_ERROR:
            return "memory limit reached";
        case LZMA_MEM_ERROR:
            return "can't allocate memory";
        case LZMA_PROG_ERROR:
            return "liblzma internal error";
        case LZMA_UNSUPPORTED_CHECK:
            return "liblzma not built with check support";
        case LZMA_NO_CHECK:
            return "no integrity check was available";
        // Only reported when the input ends where more was needed.
        case LZMA_BUF_ERROR:
            return "premature eof";
        default:
            return "liblzma internal error";
    }
}

XzInput::XzInput(std::unique_ptr<ByteInput> file) : DecoderInput(std::move(file), kInputBuffer) {
    // With LZMA_CONCATENATED, decoding goes on past the end of each stream, and LZMA_STREAM_END
    // comes only after LZMA_FINISH once all input is used.
    const lzma_ret ret = lzma_stream_decoder(&stream_, kDecompressionLimit, LZMA_CONCATENATED);
    // Nothing is thrown here: decode reports the stored text on its first call.
    if (ret != LZMA_OK) failure_ = lzma_error_text(ret);
}

XzInput::~XzInput() {
    lzma_end(&stream_);
}

std::ptrdiff_t XzInput::decode(char* dst, std::string& error) {
    if (!failure_.empty()) {
        error = failure_;
        return -1;
    }
    // Once the last stream has ended, every call returns 0.
    if (finished_) return 0;
    for (;;) {
        // A failed read becomes the sticky failure as well.
        if (!fill(1, error)) {
            failure_ = error;
            return -1;
        }
        const std::span<const std::uint8_t> in = pending();
        stream_.next_in = in.data();
        stream_.avail_in = in.size();
        stream_.next_out = reinterpret_cast<std::uint8_t*>(dst);
        stream_.avail_out = kPiece;
        // LZMA_FINISH is passed only once the underlying input has ended, so liblzma can tell a
        // truncated stream from one still arriving.
        const lzma_ret ret = lzma_code(&stream_, in_ended() ? LZMA_FINISH : LZMA_RUN);
        const std::size_t consumed = in.size() - stream_.avail_in;
        const std::size_t produced = kPiece - stream_.avail_out;
        take(consumed);

        if (ret == LZMA_STREAM_END) {
            finished_ = true;
        } else if (ret != LZMA_OK) {
            failure_ = ret == LZMA_MEMLIMIT_ERROR
                           ? decompression_limit_text(lzma_memusage(&stream_))
                           : lzma_error_text(ret);
            // Bytes decoded before the error are returned first; the next call reports failure_.
            if (produced > 0) return static_cast<std::ptrdiff_t>(produced);
            error = failure_;
            return -1;
        }
        // Returns as soon as some bytes came out or the input is exhausted.
        if (produced > 0 || in_ended()) {
            // The input is used up, nothing came out and no stream end was seen, so the file
            // stopped inside a stream.
            if (produced == 0 && !finished_) {
                failure_ = "premature eof";
                error = failure_;
                return -1;
            }
            return static_cast<std::ptrdiff_t>(produced);
        }
        // With input still pending and no output, a pass that took no bytes would repeat forever,
        // so it counts as corruption.
        if (consumed == 0) {
            failure_ = "corrupt xz stream";
            error = failure_;
            return -1;
        }
    }
}

}  // namespace tessly::app
