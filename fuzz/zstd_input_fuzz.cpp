// The zstd reader (rotated logs of logrotate setups that compress with zstd).
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder_check.h"

namespace {

std::string zstd(std::string_view plain) {
    std::string out(ZSTD_compressBound(plain.size()), '\0');
    const std::size_t written =
        ZSTD_compress(out.data(), out.size(), plain.data(), plain.size(), 1);
    tessly::fuzz::check(!ZSTD_isError(written));
    out.resize(written);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessly::fuzz::check_decoder(tessly::app::Compression::Zstd, data, size, zstd);
    return 0;
}
