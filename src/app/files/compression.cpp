/*
 * Picks the decoder for a log input. The file name's extension decides first. Failing that, the
 * first bytes of a seekable descriptor are examined in place with pread. Failing that,
 * SniffingInput reads the head from the stream, lets compression_in choose, and replays the head
 * through PrefixedInput ahead of the chosen decoder. compression_in matches the head against every
 * prefix in kMagic and stays undecided while a longer one could still match.
 */
#include "app/files/compression.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "app/files/gzip_input.h"
#include "app/files/xz_input.h"
#include "app/files/zstd_input.h"

namespace tessly::app {

namespace {

struct Magic {
    Compression format;
    std::string_view bytes;
};

// The Xz entry contains a NUL byte, so its length is given explicitly. A view built from the
// literal alone would stop at the NUL.
constexpr std::array<Magic, 3> kMagic = {{
    {Compression::Xz,
     {"\xFD"
      "7zXZ\0",
      6}},
    {Compression::Gzip, "\x1F\x8B\x08"},  // deflate, the only method gzip defines
    {Compression::Zstd, "\x28\xB5\x2F\xFD"},
}};

// Bytes given back in front of another input: the head that was read to
// tell the format.
class PrefixedInput final : public ByteInput {
  public:
    PrefixedInput(std::string head, std::unique_ptr<ByteInput> rest)
        : head_(std::move(head)), rest_(std::move(rest)) {}

    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override {
        // The head is handed out before `rest_` is read at all. A read never mixes the two, so it
        // may return fewer bytes than asked.
        if (given_ < head_.size()) {
            const std::size_t n = std::min(size, head_.size() - given_);
            std::memcpy(dst, head_.data() + given_, n);
            given_ += n;
            return static_cast<std::ptrdiff_t>(n);
        }
        return rest_->read(dst, size, error);
    }

  private:
    std::string head_;
    std::size_t given_ = 0;
    std::unique_ptr<ByteInput> rest_;
};

// Reads the first bytes, then reads on through the decoder they call for.
class SniffingInput final : public ByteInput {
  public:
    explicit SniffingInput(std::unique_ptr<ByteInput> raw) : raw_(std::move(raw)) {}

    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override {
        if (!chosen_) {
            std::string head;
            std::optional<Compression> format;
            char buffer[kMagicBytes];
            // A pipe may give a few bytes at a time; read until the head tells.
            while (!(format = compression_in(head, true))) {
                // Asking for at most what the head still lacks keeps `head` within kMagicBytes and
                // the read within `buffer`. Once the head is full, every entry either matches
                // completely or not at all, so the loop ends.
                const std::ptrdiff_t n = raw_->read(buffer, kMagicBytes - head.size(), error);
                if (n < 0) return -1;
                if (n == 0) {
                    // The input ended early, so the choice is made from what came. An empty input
                    // gives None.
                    format = compression_in(head, false);
                    break;
                }
                head.append(buffer, static_cast<std::size_t>(n));
            }
            // `raw_` moves into the PrefixedInput, and from now on `chosen_` owns the whole chain.
            chosen_ =
                decoded(*format, std::make_unique<PrefixedInput>(std::move(head), std::move(raw_)));
        }
        return chosen_->read(dst, size, error);
    }

  private:
    std::unique_ptr<ByteInput> raw_;
    std::unique_ptr<ByteInput> chosen_;
};

}  // namespace

std::optional<Compression> compression_named(const std::filesystem::path& path) {
    const std::filesystem::path extension = path.extension();
    if (extension == ".xz") return Compression::Xz;
    if (extension == ".gz") return Compression::Gzip;
    if (extension == ".zst") return Compression::Zstd;
    return std::nullopt;
}

// Returns the first entry matched in full. For example, a one-byte head equal to the first byte of
// the gzip entry gives nothing while `more` is set, and None otherwise.
std::optional<Compression> compression_in(std::string_view head, bool more) {
    bool undecided = false;
    for (const Magic& m : kMagic) {
        const std::size_t n = std::min(head.size(), m.bytes.size());
        if (head.substr(0, n) != m.bytes.substr(0, n)) continue;
        if (n == m.bytes.size()) return m.format;
        undecided = true;
    }
    if (undecided && more) return std::nullopt;
    return Compression::None;
}

std::string decompression_limit_text(std::uint64_t needed) {
    // Rounds up to whole MiB, so 1 MiB plus one byte reads as 2.
    constexpr std::uint64_t mib = 1 << 20;
    return "needs " + std::to_string((needed + mib - 1) / mib) +
           " MiB to decompress, more than the " + std::to_string(kDecompressionLimit / mib) +
           " MiB limit";
}

bool is_decompression_limit_text(std::string_view error) {
    // This checks only the two ends of the text, so it must keep to the wording of
    // decompression_limit_text.
    return error.starts_with("needs ") && error.ends_with(" MiB limit");
}

std::string_view compression_label(Compression format) {
    switch (format) {
        case Compression::Xz:
            return "xz";
        case Compression::Gzip:
            return "gzip";
        case Compression::Zstd:
            return "zstd";
        case Compression::None:
            break;
    }
    // None, and any value outside the cases above, reads as "plain".
    return "plain";
}

std::unique_ptr<ByteInput> decoded(Compression format, std::unique_ptr<ByteInput> raw) {
    switch (format) {
        case Compression::Xz:
            return std::make_unique<XzInput>(std::move(raw));
        case Compression::Gzip:
            return std::make_unique<GzipInput>(std::move(raw));
        case Compression::Zstd:
            return std::make_unique<ZstdInput>(std::move(raw));
        case Compression::None:
            break;
    }
    // None hands back `raw` itself, with no wrapper.
    return raw;
}

std::optional<Compression> compression_at(int fd) {
    // Looks from the current offset, not from 0. lseek fails on a pipe or terminal, and that
    // nothing sends decompressed on to sniffing.
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    if (offset < 0) return std::nullopt;
    char head[kMagicBytes];
    ssize_t n = 0;
    // pread leaves the descriptor's offset where it was, so the plain-text path reads these bytes
    // again.
    do n = ::pread(fd, head, sizeof head, offset);
    while (n < 0 && errno == EINTR);
    if (n < 0) return std::nullopt;
    // A file shorter than a magic number is decided with `more` false, so it reads as None.
    return compression_in(std::string_view(head, static_cast<std::size_t>(n)), false);
}

std::unique_ptr<ByteInput> decompressed(std::unique_ptr<FdInput> raw,
                                        std::optional<Compression> named) {
    // A promising name wins without any look at the content, so a mismatched file fails in its
    // decoder.
    if (named) return decoded(*named, std::move(raw));
    if (const auto format = compression_at(raw->fd())) return decoded(*format, std::move(raw));
    return std::make_unique<SniffingInput>(std::move(raw));
}

}  // namespace tessly::app
