#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/files/byte_reader.h"
#include "app/files/invalid_utf8_report.h"
#include "app/files/log_source.h"
#include "app/files/opened.h"
#include "core/raw_offsets.h"

namespace tessly::app {

// Whether a source tells about the problems of its input (read errors, a
// file that cannot be opened). A first pass over files that the scan reads
// again stays silent, so that each problem is told once.
enum class Reporting : std::uint8_t { Tell, Silent };

// Where the path of a file to read came from. A file found by listing the log
// directory may be gone when it is opened, which is what logrotate (renaming
// the rotated files) and xz (removing a file once it is compressed) do every
// night: such a file is skipped as if it had not been listed. A file the
// operator named must be there.
enum class Origin : std::uint8_t { Named, Listed };

// The lines of a file or of standard input, read to the end. A read error is
// logged ("{name}: read error: ...") and ends the source as failed, after the
// lines read before it. Lines that are not valid UTF-8 are recovered with
// U+FFFD and reported (see InvalidUtf8Report). A line longer than kLongLine
// is handed out as several lines, with one warning.
class FileLines final : public LogSource {
  public:
    FileLines(std::unique_ptr<ByteReader> reader, std::string name,
              Reporting reporting = Reporting::Tell);
    Pulled pull() override;
    bool failed() const override { return failed_; }
    core::LineRun buffered_lines() override;
    void pass_lines(std::size_t bytes, std::uint64_t lines) override;
    std::uint64_t lines_read() const { return line_; }

    // The reader starts past lines of the input that were not read (a time seek): warnings
    // number lines from the input's start, asking `count` for the lines passed over once the
    // first warning needs a number.
    void start_after_lines(std::function<std::uint64_t()> count) {
        count_before_ = std::move(count);
    }

    // Notes the invalid UTF-8 lines in `report`, shared with the reader of another part of the
    // same input, instead of a report of its own; with `finish_at_end` false the report's
    // closing count is left to whoever holds it, unless a read error ends the input.
    void share_report(std::shared_ptr<InvalidUtf8Report> report, bool finish_at_end) {
        invalid_utf8_ = std::move(report);
        finish_report_ = finish_at_end;
    }

  private:
    std::unique_ptr<ByteReader> reader_;
    std::string name_;  // the path, or "-" for standard input
    Reporting reporting_;
    std::shared_ptr<InvalidUtf8Report> invalid_utf8_;
    bool finish_report_ = true;
    std::uint64_t line_ = 0;  // of the last line handed out, counted from 1
    std::function<std::uint64_t()> count_before_;
    std::uint64_t lines_before_ = 0;
    std::string storage_;                    // a line that needed U+FFFD replacements
    std::vector<core::Widening> widenings_;  // where it runs ahead of the bytes read
    bool in_long_line_ = false;              // the last line handed out was cut, its line goes on
    bool ended_ = false;
    bool failed_ = false;

    void end_of_input(bool failed = false);
    std::uint64_t line_number();
};

// The lines of a file, decompressed as open_reader does.
Opened<FileLines> open_lines(const std::filesystem::path& path,
                             Reporting reporting = Reporting::Tell);

// The lines of standard input (or of the descriptor `fd` standing in for it), named "-",
// decompressed when its first bytes are those of xz, gzip or zstd data. The descriptor is
// not closed with the source.
std::unique_ptr<FileLines> stdin_lines(int fd = STDIN_FILENO);

// A file opened only when first pulled and closed as soon as it ends, so a
// search over many files holds one open at a time. A file that cannot be
// opened is skipped with a warning and reads as empty; it counts as failed.
// A listed file that is gone reads as empty and is no failure.
class LazyFileLines final : public LogSource {
  public:
    explicit LazyFileLines(std::filesystem::path path, Reporting reporting = Reporting::Tell,
                           Origin origin = Origin::Named);
    Pulled pull() override;
    bool failed() const override { return failed_; }
    core::LineRun buffered_lines() override {
        return lines_ ? lines_->buffered_lines() : core::LineRun{};
    }
    void pass_lines(std::size_t bytes, std::uint64_t lines) override {
        lines_->pass_lines(bytes, lines);
    }

  private:
    std::filesystem::path path_;
    Reporting reporting_;
    Origin origin_;
    std::unique_ptr<FileLines> lines_;
    bool ended_ = false;
    bool failed_ = false;
};

// Whether a file that could not be opened (`errnum`) is one to skip quietly: a listed file
// that is gone since the listing. Logs the skip at debug level.
bool gone_since_listed(const std::filesystem::path& path, Origin origin, int errnum);

std::unique_ptr<LazyFileLines> lazy_lines(std::filesystem::path path,
                                          Reporting reporting = Reporting::Tell,
                                          Origin origin = Origin::Named);

}  // namespace tessly::app
