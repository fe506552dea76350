#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/files/byte_input.h"

namespace tessly::app {

// The formats rotated logs are compressed in: mod_logfile's own rotation may
// xz them; logrotate setups usually gzip (freeswitch.log.2.gz), some zstd.
enum class Compression : std::uint8_t { None, Xz, Gzip, Zstd };

// The format a file name promises by its extension: exactly ".xz", ".gz" or
// ".zst" (so notes.XZ and archive.xz.1 promise nothing).
std::optional<Compression> compression_named(const std::filesystem::path& path);

// The longest magic number: what compression_in needs to see.
inline constexpr std::size_t kMagicBytes = 6;

// What the first bytes of an input say. Nothing while `head` is too short to
// tell and `more` bytes may still come; None when no magic number can match.
std::optional<Compression> compression_in(std::string_view head, bool more);

// The most memory a decompressor may take. The dictionary an xz file needs
// (a zstd file: its window) is written in its header, so a damaged or crafted
// file could otherwise make the decoder allocate gigabytes. `xz -9` needs
// 65 MiB, `zstd --long=29` 512 MiB.
inline constexpr std::uint64_t kDecompressionLimit = std::uint64_t{512} << 20;

// "needs {n} MiB to decompress, more than the 512 MiB limit", for a file that
// would take `needed` bytes.
std::string decompression_limit_text(std::uint64_t needed);

// Whether a decompressor's error is decompression_limit_text.
bool is_decompression_limit_text(std::string_view error);

// "xz", "gzip", "zstd".
std::string_view compression_label(Compression format);

// `raw` read through the decoder of `format` (raw itself for None).
std::unique_ptr<ByteInput> decoded(Compression format, std::unique_ptr<ByteInput> raw);

// What the first bytes of the open file `fd` say, from its current offset,
// looked at in place (pread) without reading them. Nothing for a pipe or a
// terminal, which must be read to be told.
std::optional<Compression> compression_at(int fd);

// The bytes of `raw`, decompressed as its name promises (`named`), or else as
// its first bytes say (text otherwise). A file that is not in the format its
// name promises fails to read, with the decoder's error. A regular file is
// told in place, so plain text is read straight from the descriptor.
std::unique_ptr<ByteInput> decompressed(std::unique_ptr<FdInput> raw,
                                        std::optional<Compression> named);

}  // namespace tessly::app
