#include "app/files/decoder_input.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/files/compression.h"
#include "files_test_support.h"

namespace {

using tessly::app::ByteInput;
using tessly::app::Compression;
using tessly::test::gzip_compress;
using tessly::test::xz_compress;

// Compressed bytes from memory, at most `piece` at a time, as a pipe hands
// over what has arrived.
class PipeInput final : public ByteInput {
  public:
    PipeInput(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

    std::ptrdiff_t read(char* dst, std::size_t size, std::string&) override {
        const std::size_t n = std::min({size, piece_, bytes_.size()});
        std::memcpy(dst, bytes_.data(), n);
        bytes_.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    std::string_view bytes_;
    std::size_t piece_;
};

struct Reading {
    std::string bytes;
    std::optional<std::string> error;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r) {
    return out << r.bytes.size() << " bytes, then " << r.error.value_or("the end");
}

// Everything `format`'s decoder gives for `compressed` arriving `piece` bytes
// at a time and read `ask` bytes at a time.
Reading read_through(Compression format, std::string_view compressed, std::size_t piece,
                     std::size_t ask) {
    auto input = tessly::app::decoded(format, std::make_unique<PipeInput>(compressed, piece));
    Reading out;
    std::string buffer(ask, '\0');
    for (;;) {
        std::string error;
        const std::ptrdiff_t n = input->read(buffer.data(), ask, error);
        if (n < 0) {
            out.error = error;
            return out;
        }
        if (n == 0) return out;
        out.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// Log-like lines with enough noise that the compressed stream spans many
// of the readers' pieces.
std::string noisy_log(std::size_t lines) {
    std::string text;
    std::uint64_t x = 88172645463325252u;
    for (std::size_t i = 0; i < lines; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        text +=
            "2026-12-13 12:00:00.000000 [DEBUG] switch_core_session.c:" + std::to_string(i % 1000) +
            " value " + std::to_string(x) + "\n";
    }
    return text;
}

// A zstd frame with the checksum of its content, as the zstd tool writes it.
std::string zstd_with_checksum(std::string_view text) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    std::string out(ZSTD_compressBound(text.size()), '\0');
    const std::size_t n = ZSTD_compress2(cctx, out.data(), out.size(), text.data(), text.size());
    ZSTD_freeCCtx(cctx);
    out.resize(ZSTD_isError(n) ? 0 : n);
    return out;
}

std::string flipped(std::string bytes, double at) {
    bytes[static_cast<std::size_t>(static_cast<double>(bytes.size()) * at)] ^= 0x55;
    return bytes;
}

// Damaged data is decoded the same way however it arrives and however it is
// read: the same bytes before the damage, then the same error.
TEST(DecoderInput, DamagedDataReadsTheSameHoweverItArrives) {
    const std::string text = noisy_log(12000);
    const std::string xz = xz_compress(text);
    const std::string gz = gzip_compress(text);
    const std::string zst = zstd_with_checksum(text);
    struct Case {
        const char* name;
        Compression format;
        std::string bytes;
        std::string error;  // its start
    };
    const Case cases[] = {
        {"xz, a byte flipped", Compression::Xz, flipped(xz, 0.6), "lzma data error"},
        {"xz, cut short", Compression::Xz, xz.substr(0, xz.size() * 2 / 3), "premature eof"},
        {"gzip, a byte flipped", Compression::Gzip, flipped(gz, 0.6), "corrupt gzip data: "},
        {"gzip, garbage after", Compression::Gzip, gz + "garbage",
         "trailing garbage after gzip data"},
        {"gzip, a lone magic byte after", Compression::Gzip, gz + "\x1F", "premature eof"},
        {"zstd, a byte flipped", Compression::Zstd, flipped(zst, 0.6), "corrupt zstd data: "},
        {"zstd, cut short", Compression::Zstd, zst.substr(0, zst.size() * 2 / 3), "premature eof"},
        {"zstd, garbage after", Compression::Zstd, zst + "garbage",
         "trailing garbage after zstd data"},
    };
    for (const Case& c : cases) {
        const Reading whole = read_through(c.format, c.bytes, 1 << 16, 1 << 16);
        ASSERT_TRUE(whole.error) << c.name;
        EXPECT_TRUE(whole.error->starts_with(c.error)) << c.name << ": " << *whole.error;
        EXPECT_GT(whole.bytes.size(), 0u) << c.name;
        for (const auto& [piece, ask] : {std::pair<std::size_t, std::size_t>{1, 1},
                                         {1, 1 << 16},
                                         {1 << 16, 1},
                                         {7, 4093},
                                         {4096, 256}}) {
            EXPECT_EQ(read_through(c.format, c.bytes, piece, ask), whole)
                << c.name << ", pieces of " << piece << ", reads of " << ask;
        }
    }
}

}  // namespace
