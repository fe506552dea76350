#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/files/byte_reader.h"
#include "app/files/log_source.h"
#include "app/files/opened.h"

namespace tessly::app {

// The lines of a file or of standard input, read to the end. A read error is
// logged ("read error: ...") and ends the source like the end of the input.
class FileLines final : public LogSource {
  public:
    explicit FileLines(std::unique_ptr<ByteReader> reader);
    Pulled pull() override;

  private:
    std::unique_ptr<ByteReader> reader_;
    std::string storage_;  // a line that needed U+FFFD replacements
    bool ended_ = false;
};

// The lines of a file, decompressed when its name ends in ".xz".
Opened<FileLines> open_lines(const std::filesystem::path& path);

// The lines of standard input (never decompressed). Standard input is not
// closed with the source.
std::unique_ptr<FileLines> stdin_lines();

// A file opened only when first pulled and closed as soon as it ends, so a
// search over many files holds one open at a time. A file that cannot be
// opened is skipped with a warning and reads as empty.
class LazyFileLines final : public LogSource {
  public:
    explicit LazyFileLines(std::filesystem::path path);
    Pulled pull() override;

  private:
    std::filesystem::path path_;
    std::unique_ptr<FileLines> lines_;
    bool ended_ = false;
};

std::unique_ptr<LazyFileLines> lazy_lines(std::filesystem::path path);

}  // namespace tessly::app
