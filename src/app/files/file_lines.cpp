/*
 * Turns a ByteReader's raw lines into text for the scan. Valid UTF-8 lines are handed out without
 * the newline and without copying; other lines are decoded into storage_ with their widenings.
 * Invalid UTF-8 is noted in a report that may be shared, and a cut long line is reported once.
 * Numbering starts at 1 and also counts lines the caller skips with buffered_lines and pass_lines.
 * LazyFileLines puts off open_lines until its first pull, turns a listed file that is gone into a
 * quiet end, and keeps the failed flag after dropping the reader.
 */
#include "app/files/file_lines.h"

#include <unistd.h>

#include <cerrno>

#include <utility>

#include "app/diagnostics.h"
#include "app/files/compression.h"
#include "app/files/long_line.h"
#include "core/decode.h"

namespace tessly::app {

FileLines::FileLines(std::unique_ptr<ByteReader> reader, std::string name, Reporting reporting)
    : reader_(std::move(reader)),
      name_(name),
      reporting_(reporting),
      invalid_utf8_(std::make_shared<InvalidUtf8Report>(name_)) {}

void FileLines::end_of_input(bool failed) {
    ended_ = true;
    // A read error ends the whole input here, so a shared report's count is told now, before
    // the error, as at the input's end.
    if (reporting_ == Reporting::Tell && (finish_report_ || failed)) invalid_utf8_->finish();
}

std::uint64_t FileLines::line_number() {
    // The count is asked for at most once and its result is kept from then on.
    if (count_before_) {
        lines_before_ = count_before_();
        count_before_ = nullptr;
    }
    return lines_before_ + line_;
}

Pulled FileLines::pull() {
    if (ended_) return Pulled::end();
    const ReadResult read = reader_->read_line();
    if (!read.ok()) {
        end_of_input(true);
        if (reporting_ == Reporting::Tell) {
            // An archive refused for the memory it needs was not misread.
            const std::string_view kind =
                is_decompression_limit_text(*read.error) ? "" : "read error: ";
            logger("tessly::files")->error("{}: {}{}", name_, kind, *read.error);
        }
        failed_ = true;
        return Pulled::end();
    }
    // An empty read is the end of the input.
    if (read.bytes.empty()) {
        end_of_input();
        return Pulled::end();
    }
    ++line_;
    // Numbered from the input's start, as the invalid UTF-8 warnings are, also past a seek.
    if (read.cut && !in_long_line_ && reporting_ == Reporting::Tell)
        report_long_line(name_, line_number());
    in_long_line_ = read.cut;
    if (read.valid_utf8) {
        std::string_view text = read.bytes;
        // The last line of a file, or a piece of a cut line, may have no line feed.
        if (text.back() == '\n') text.remove_suffix(1);
        return Pulled::of(text);
    }
    const core::DecodedLine decoded = core::decode_line(read.bytes, storage_, &widenings_);
    if (decoded.decoding.status == core::LineDecoding::Status::Invalid &&
        reporting_ == Reporting::Tell)
        invalid_utf8_->note(!invalid_utf8_->shows_next()   ? 0
                            : invalid_utf8_->keeps_notes() ? line_
                                                           : line_number(),
                            decoded.decoding.offset);
    return Pulled::of(decoded.text, widenings_);
}

core::LineRun FileLines::buffered_lines() {
    // The rest of a line cut for length is read as lines are, with its warning.
    if (ended_ || in_long_line_) return {};
    const ByteReader::Lines lines = reader_->peek_lines();
    return {lines.text, lines.offset};
}

void FileLines::pass_lines(std::size_t bytes, std::uint64_t lines) {
    reader_->pass(bytes);
    // Lines taken in bulk still count toward the numbers of later lines.
    line_ += lines;
}

Opened<FileLines> open_lines(const std::filesystem::path& path, Reporting reporting) {
    Opened<ByteReader> reader = open_reader(path);
    // The error and errnum pass through unchanged, so callers such as gone_since_listed can test
    // the errno.
    if (!reader) return Opened<FileLines>::fail(std::move(reader.error), reader.errnum);
    return Opened<FileLines>::ok(
        std::make_unique<FileLines>(std::move(reader.value), path.string(), reporting));
}

std::unique_ptr<FileLines> stdin_lines(int fd) {
    return std::make_unique<FileLines>(std::make_unique<ByteReader>(decompressed(
                                           std::make_unique<FdInput>(fd, false), std::nullopt)),
                                       "-");
}

LazyFileLines::LazyFileLines(std::filesystem::path path, Reporting reporting, Origin origin)
    : path_(std::move(path)), reporting_(reporting), origin_(origin) {}

Pulled LazyFileLines::pull() {
    if (ended_) return Pulled::end();
    if (!lines_) {
        Opened<FileLines> opened = open_lines(path_, reporting_);
        // A listed file that is gone ends the source without failing.
        if (!opened && gone_since_listed(path_, origin_, opened.errnum)) {
            ended_ = true;
            return Pulled::end();
        }
        if (!opened) {
            if (reporting_ == Reporting::Tell)
                logger("tessly::files")
                    ->warn("skipping {}: open failed: {}", path_.string(), opened.error);
            ended_ = failed_ = true;
            return Pulled::end();
        }
        lines_ = std::move(opened.value);
    }
    const Pulled pulled = lines_->pull();
    if (pulled.status == PullStatus::End) {
        // The failed flag is read before the reader is dropped.
        failed_ = lines_->failed();
        lines_.reset();
        ended_ = true;
    }
    return pulled;
}

bool gone_since_listed(const std::filesystem::path& path, Origin origin, int errnum) {
    // Any other errno, or a file the operator named, still fails.
    if (origin != Origin::Listed || errnum != ENOENT) return false;
    logger("tessly::files")
        ->debug("skipping {}: gone since the directory was listed", path.string());
    return true;
}

std::unique_ptr<LazyFileLines> lazy_lines(std::filesystem::path path, Reporting reporting,
                                          Origin origin) {
    return std::make_unique<LazyFileLines>(std::move(path), reporting, origin);
}

}  // namespace tessly::app
