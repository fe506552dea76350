// The xz reader (rotated logs that mod_logfile or logrotate compressed with xz).
#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder_check.h"

namespace {

// Compresses the fuzz input into a single xz stream in one call and passes this to check_decoder
// as the Xz compressor.
std::string xz(std::string_view plain) {
    // lzma_stream_buffer_bound is the worst-case encoded size, so the single-call encoder cannot
    // run out of room; the unused tail is cut off after encoding.
    std::string out(lzma_stream_buffer_bound(plain.size()), '\0');
    std::size_t written = 0;
    // Preset 0 is liblzma's fastest level; CRC64 is the stream's integrity check, and nullptr
    // selects the default allocator.
    const lzma_ret ret = lzma_easy_buffer_encode(
        0, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(plain.data()),
        plain.size(), reinterpret_cast<std::uint8_t*>(out.data()), &written, out.size());
    tessly::fuzz::check(ret == LZMA_OK);
    out.resize(written);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessly::fuzz::check_decoder(tessly::app::Compression::Xz, data, size, xz);
    return 0;
}
