// The checks shared by the xz, gzip and zstd reader targets. Each input is used twice:
//  - as compressed data, read through the decoder once in large and once in tiny pieces: both
//    readings give the same bytes and end the same way (the same error text, if any), and lines
//    read from it join up to the bytes decoded, also before an error;
//  - as plain text, compressed by the library itself (in one stream and in two concatenated
//    ones): the decoder gives back exactly the text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/files/byte_input.h"
#include "app/files/byte_reader.h"
#include "app/files/compression.h"
#include "core/decode.h"
#include "fuzz_check.h"

namespace tessly::fuzz {

// Bytes from memory, at most `piece` at a time.
class MemoryInput final : public app::ByteInput {
  public:
    MemoryInput(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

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

// A decompression bomb is read only this far: the checks need no more.
inline constexpr std::size_t kOutputLimit = 8 * 1024 * 1024;

struct Decoded {
    std::string bytes;
    std::optional<std::string> error;
    bool operator==(const Decoded&) const = default;
};

// Reads `compressed` through the decoder of `format`, handing it `piece` bytes at a time and
// asking for `ask` bytes at a time.
inline Decoded decode(app::Compression format, std::string_view compressed, std::size_t piece,
                      std::size_t ask) {
    auto input = app::decoded(format, std::make_unique<MemoryInput>(compressed, piece));
    Decoded out;
    std::string buffer(ask, '\0');
    while (out.bytes.size() < kOutputLimit) {
        std::string error;
        const std::ptrdiff_t n = input->read(buffer.data(), ask, error);
        if (n < 0) {
            check(!error.empty());
            out.error = error;
            // A failure is sticky.
            std::string again;
            check(input->read(buffer.data(), ask, again) == -1 && again == error);
            break;
        }
        check(static_cast<std::size_t>(n) <= ask);
        if (n == 0) {
            // The end stays the end.
            std::string again;
            check(input->read(buffer.data(), ask, again) == 0);
            break;
        }
        out.bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return out;
}

// The lines a ByteReader gives: each but the last ends in a line feed, a line said to be valid
// UTF-8 is, and together they are what the decoder gave, up to the same error.
inline void check_lines(app::Compression format, std::string_view compressed,
                        const Decoded& whole) {
    if (whole.bytes.size() >= kOutputLimit) return;
    app::ByteReader reader(app::decoded(format, std::make_unique<MemoryInput>(compressed, 4096)),
                           256);
    std::string joined;
    std::optional<std::string> error;
    for (;;) {
        const app::ReadResult line = reader.read_line();
        if (!line.ok()) {
            error = line.error;
            break;
        }
        if (line.bytes.empty()) break;
        check(!line.valid_utf8 || core::is_valid_utf8(line.bytes));
        // Only the last line before the end or an error lacks its line feed (or a piece of a
        // line too long to hand out whole).
        if (line.bytes.back() != '\n' && !line.cut) {
            joined.append(line.bytes);
            const app::ReadResult after = reader.read_line();
            check(after.bytes.empty());
            error = after.error;
            break;
        }
        joined.append(line.bytes);
    }
    check(joined == whole.bytes);
    check(error == whole.error);
}

// Runs every check on one input; `compress` makes one stream of the format from plain bytes.
template <typename Compress>
void check_decoder(app::Compression format, const std::uint8_t* data, std::size_t size,
                   Compress compress) {
    const std::string_view bytes = text_of(data, size);

    const Decoded whole = decode(format, bytes, 1 << 16, 1 << 16);
    if (size <= 4096 && whole.bytes.size() <= 64 * 1024) {
        // The same bytes and the same end however the input arrives, damaged or not.
        const Decoded tiny = decode(format, bytes, 1 + size % 5, 1 + size % 7);
        check(tiny == whole);
    }
    check_lines(format, bytes, whole);
    if (const auto told =
            app::compression_in(bytes.substr(0, app::kMagicBytes), size > app::kMagicBytes);
        told && *told != format && *told != app::Compression::None) {
        // Data that starts like another format is not this one's.
        check(whole.error.has_value());
    }

    if (size > 4096) return;
    const std::string one = compress(bytes);
    check(app::compression_in(one, false) == format);
    const Decoded round = decode(format, one, 1 + size % 3, 1 + size % 11);
    check(!round.error && round.bytes == bytes);
    const std::size_t half = size / 2;
    const std::string two = compress(bytes.substr(0, half)) + compress(bytes.substr(half));
    const Decoded joined = decode(format, two, 4096, 4096);
    check(!joined.error && joined.bytes == bytes);
}

}  // namespace tessly::fuzz
