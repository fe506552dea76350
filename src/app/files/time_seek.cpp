#include "app/files/time_seek.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/diagnostics.h"
#include "app/files/byte_reader.h"
#include "app/files/compression.h"
#include "core/line.h"
#include "core/text/byte_count.h"
#include "core/uuid.h"

namespace tessly::app {
namespace {

// Bytes read at once while looking for timestamps; also where bisection stops and the rest
// is walked line by line.
constexpr std::size_t kWindow = 64 * 1024;
// Enough of a line to tell whether it opens with a channel UUID and a timestamp column.
constexpr std::size_t kProbe = 128;
// Bytes counted at a time: small enough that what pread copies is still in the processor's
// cache when it is counted.
constexpr std::size_t kCountChunk = 128 * 1024;

// The date key of a line that opens an entry with its timestamp (a session line, UUID first,
// or a system line), or nothing.
std::optional<std::string> stamp_key(std::string_view text) {
    std::string_view line = text.substr(0, kProbe);
    line = line.substr(0, line.find('\n'));
    const std::size_t at = core::uuid_at(line, 0) ? core::kUuidLength + 1 : 0;
    if (!core::timestamp_at(line, at)) return std::nullopt;
    std::string key(line.substr(at, 19));
    for (char& c : key)
        if (c == ' ' || c == ':') c = '-';
    return key;
}

struct Stamp {
    std::uint64_t offset = 0;
    std::string key;
};

// The first line at or after `from` (the next line start, unless `from` is one) and before
// `limit` that carries a timestamp whose key is at least `min_key`.
std::optional<Stamp> first_stamp(int fd, std::uint64_t size, std::uint64_t from,
                                 std::uint64_t limit, bool line_start, std::string_view min_key) {
    std::unique_ptr<char[]> buffer(new char[kWindow]);
    std::uint64_t at = from;
    while (at < limit && at < size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, size - at));
        const std::ptrdiff_t got = pread_full(fd, buffer.get(), want, at);
        if (got <= 0) return std::nullopt;
        const std::string_view chunk(buffer.get(), static_cast<std::size_t>(got));
        const bool last_chunk = at + chunk.size() >= size;
        std::size_t i = 0;
        if (!line_start) {
            const std::size_t feed = chunk.find('\n');
            if (feed == std::string_view::npos) {
                at += chunk.size();
                continue;
            }
            i = feed + 1;
            line_start = true;
        }
        while (i < chunk.size()) {
            if (at + i >= limit) return std::nullopt;
            const std::string_view rest = chunk.substr(i);
            if (rest.size() < kProbe && !last_chunk) break;  // read again from this line
            if (auto key = stamp_key(rest); key && *key >= min_key) return Stamp{at + i, *key};
            const std::size_t feed = rest.find('\n');
            if (feed == std::string_view::npos) {
                line_start = false;  // the line goes on past this chunk
                i = chunk.size();
                break;
            }
            i += feed + 1;
        }
        if (i == 0) return std::nullopt;  // no progress: only a short last line is left
        at += i;
    }
    return std::nullopt;
}

// The start of the last line of the file (after its last line feed but one, if it ends with
// one).
std::uint64_t last_line_start(int fd, std::uint64_t size) {
    std::unique_ptr<char[]> buffer(new char[kWindow]);
    const std::uint64_t from = size > kWindow ? size - kWindow : 0;
    const std::ptrdiff_t got =
        pread_full(fd, buffer.get(), static_cast<std::size_t>(size - from), from);
    if (got <= 0) return 0;
    std::string_view chunk(buffer.get(), static_cast<std::size_t>(got));
    if (chunk.ends_with('\n')) chunk.remove_suffix(1);
    const std::size_t feed = chunk.rfind('\n');
    return feed == std::string_view::npos ? 0 : from + feed + 1;
}

bool days_are_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && days_are_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string key_minus_minutes(std::string_view key, int minutes) {
    int field[6] = {};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t width = i == 0 ? 4 : 2;
        if (at + width > key.size()) return {};
        for (std::size_t j = 0; j < width; ++j) {
            const char c = key[at + j];
            if (c < '0' || c > '9') return {};
            field[i] = field[i] * 10 + (c - '0');
        }
        at += width + 1;
    }
    auto& [year, month, day, hour, minute, second] = field;
    int of_day = hour * 60 + minute - minutes;
    while (of_day < 0) {
        of_day += 24 * 60;
        if (--day < 1) {
            if (--month < 1) {
                month = 12;
                if (--year < 0) return {};
            }
            day = days_in_month(year, month);
        }
    }
    return fmt::format("{:04}-{:02}-{:02}-{:02}-{:02}-{:02}", year, month, day, of_day / 60,
                       of_day % 60, second);
}

std::uint64_t seek_offset(int fd, std::uint64_t size, std::string_view target_key) {
    const auto first = first_stamp(fd, size, 0, size, true, {});
    if (!first || first->key >= target_key) return 0;
    // `lo` is a line whose timestamp is before the target; the first timestamped line at or
    // after `hi` is not (or there is none).
    std::uint64_t lo = first->offset;
    std::uint64_t hi = size;
    while (hi - lo > kWindow) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        const auto stamp = first_stamp(fd, size, mid, hi, false, {});
        if (!stamp || stamp->key >= target_key)
            hi = mid;
        else
            lo = stamp->offset;
    }
    const auto found = first_stamp(fd, size, lo, size, true, target_key);
    return found ? found->offset : last_line_start(fd, size);
}

std::optional<std::uint64_t> count_line_feeds(int fd, std::uint64_t end, std::stop_token stop) {
    std::unique_ptr<char[]> buffer(new char[kCountChunk]);
    std::uint64_t count = 0;
    for (std::uint64_t at = 0; at < end;) {
        if (stop.stop_requested()) return std::nullopt;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kCountChunk, end - at));
        const std::ptrdiff_t got = pread_full(fd, buffer.get(), want, at);
        if (got <= 0) return std::nullopt;
        count += core::count_byte({buffer.get(), static_cast<std::size_t>(got)}, '\n');
        at += static_cast<std::uint64_t>(got);
    }
    return count;
}

BackgroundLineCount::BackgroundLineCount(int fd, std::uint64_t end) : fd_(::dup(fd)) {
    if (fd_ < 0) return;
    thread_ = std::jthread(
        [this, end](std::stop_token stop) { count_ = count_line_feeds(fd_, end, stop); });
}

BackgroundLineCount::~BackgroundLineCount() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint64_t> BackgroundLineCount::get() {
    if (thread_.joinable()) thread_.join();
    return count_;
}

TimeSeekLines::TimeSeekLines(std::filesystem::path path, TimeSeek seek, Origin origin)
    : path_(std::move(path)), seek_(std::move(seek)), origin_(origin) {}

bool TimeSeekLines::open() {
    std::string error;
    int errnum = 0;
    const int fd = open_file(path_, error, &errnum);
    if (fd < 0) {
        if (gone_since_listed(path_, origin_, errnum)) return false;
        logger("tessly::files")->warn("skipping {}: open failed: {}", path_.string(), error);
        failed_ = true;
        return false;
    }
    const auto named = compression_named(path_);
    struct stat st {};
    const bool seekable = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !named &&
                          static_cast<std::uint64_t>(st.st_size) >= seek_.min_size &&
                          compression_at(fd) == Compression::None;
    const std::uint64_t offset =
        seekable ? seek_offset(fd, static_cast<std::uint64_t>(st.st_size), seek_.target_key) : 0;
    if (offset == 0) {
        lines_ = std::make_unique<FileLines>(
            std::make_unique<ByteReader>(decompressed(std::make_unique<FdInput>(fd, true), named)),
            path_.string());
        return true;
    }
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        logger("tessly::files")
            ->warn("skipping {}: seek failed: {}", path_.string(), os_error_text(errno));
        ::close(fd);
        failed_ = true;
        return false;
    }
    lines_ = std::make_unique<FileLines>(
        std::make_unique<ByteReader>(std::make_unique<FdInput>(fd, true, offset)), path_.string());
    if (seek_.count_lines) {
        skipped_ = count_line_feeds(fd, offset);
        if (!skipped_) {
            logger("tessly::files")
                ->warn("skipping {}: read error: {}", path_.string(), os_error_text(errno));
            failed_ = true;
            return false;
        }
        if (seek_.starts) seek_.starts->push_back({path_.string(), *skipped_ + 1});
        lines_->start_after_lines([n = *skipped_] { return n; });
    } else {
        auto count = std::make_shared<BackgroundLineCount>(fd, offset);
        lines_->start_after_lines([count] { return count->get().value_or(0); });
    }
    return true;
}

Pulled TimeSeekLines::pull() {
    if (ended_) return Pulled::end();
    if (!lines_ && !open()) {
        lines_.reset();
        ended_ = true;
        return Pulled::end();
    }
    Pulled pulled = lines_->pull();
    if (pulled.status == PullStatus::Line && skipped_) {
        pulled.skipped = *skipped_;
        skipped_.reset();
    }
    if (pulled.status == PullStatus::End) {
        failed_ = lines_->failed();
        lines_.reset();
        ended_ = true;
    }
    return pulled;
}

}  // namespace tessly::app
