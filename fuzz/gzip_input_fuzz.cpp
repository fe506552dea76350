// The gzip reader (rotated logs that logrotate compressed: freeswitch.log.2.gz).
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder_check.h"

namespace {

std::string gzip(std::string_view plain) {
    z_stream stream{};
    // 15 window bits, plus 16 for a gzip header and trailer rather than zlib's.
    tessly::fuzz::check(deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) ==
                        Z_OK);
    std::string out(deflateBound(&stream, plain.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    tessly::fuzz::check(deflate(&stream, Z_FINISH) == Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessly::fuzz::check_decoder(tessly::app::Compression::Gzip, data, size, gzip);
    return 0;
}
