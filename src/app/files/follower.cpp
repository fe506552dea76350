#include "app/files/follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "app/diagnostics.h"
#include "app/files/compression.h"
#include "app/files/long_line.h"
#include "core/decode.h"

namespace tessly::app {

namespace {

// Bytes of history assumed per wanted tail line.
constexpr std::uint64_t kBytesPerTailLine = 1024;
constexpr std::size_t kFollowBuffer = 64 * 1024;
constexpr std::size_t kBackScanChunk = 64 * 1024;

bool file_size(int fd, std::uint64_t& size, std::string& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = os_error_text(errno);
        return false;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// The offset right after the last line feed before `size`, or 0 when there
// is none: where the complete lines of the file end.
bool complete_lines_end(int fd, std::uint64_t size, std::uint64_t& end, std::string& error) {
    std::vector<char> chunk(kBackScanChunk);
    std::uint64_t stop = size;
    while (stop > 0) {
        const std::uint64_t start = stop > kBackScanChunk ? stop - kBackScanChunk : 0;
        std::size_t want = static_cast<std::size_t>(stop - start);
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n =
                ::pread(fd, chunk.data() + got, want - got, static_cast<off_t>(start + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = os_error_text(errno);
                return false;
            }
            if (n == 0) break;  // shrank meanwhile: look at what is there
            got += static_cast<std::size_t>(n);
        }
        for (std::size_t i = got; i > 0; --i) {
            if (chunk[i - 1] == '\n') {
                end = start + i;
                return true;
            }
        }
        stop = start;
    }
    end = 0;
    return true;
}

// The format of the file just opened as `fd`: as its name promises, or else
// as its first bytes say (a failure to look shows when the file is read).
Compression compression_of(const std::filesystem::path& path, int fd) {
    if (const auto named = compression_named(path)) return *named;
    return compression_at(fd).value_or(Compression::None);
}

bool seek_to(int fd, std::uint64_t offset, std::string& error) {
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error = os_error_text(errno);
        return false;
    }
    return true;
}

// The follow reader on another descriptor of the file already opened as
// `fd`, from `offset`. The same file, not a second opening of the path: the
// log may be rotated in between.
Opened<FollowReader> open_follow(const std::filesystem::path& path, int fd, std::uint64_t offset) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return Opened<FollowReader>::fail(os_error_text(errno));
    return Opened<FollowReader>::ok(std::make_unique<FollowReader>(path.string(), copy, offset));
}

void stop(FollowReader& f, const std::string& error) {
    logger("tessly::files")->error("tail read error on {}, stopping: {}", f.path, error);
    f.ended = true;
}

// A complete line (or the last line of a file left behind, or a piece of a
// line too long to hold whole) as text.
Pulled hand_out(FollowReader& f, std::string_view bytes, bool piece = false) {
    ++f.lines;
    f.in_long_line = piece;
    const core::DecodedLine decoded = core::decode_line(bytes, f.storage, &f.widenings);
    if (decoded.decoding.status == core::LineDecoding::Status::Invalid) {
        f.invalid_utf8.note(f.invalid_utf8.shows_next() ? f.line_number() : 0,
                            decoded.decoding.offset);
    }
    return Pulled::of(decoded.text, f.widenings);
}

// The first piece of the line in `partial`, which is longer than kLongLine:
// a slow writer's line grows there without a reader buffer to bound it.
Pulled piece_out(FollowReader& f) {
    const bool first = !f.in_long_line;
    const std::size_t n = long_line_cut(f.partial, kLongLine);
    f.piece.assign(f.partial, 0, n);
    f.partial.erase(0, n);
    const Pulled out = hand_out(f, f.piece, /*piece=*/true);
    if (first) report_long_line(f.path, f.line_number());
    return out;
}

// The file being read starts afresh at its first line: another file at the
// path, or the same one truncated.
void count_from_start(FollowReader& f) {
    f.invalid_utf8.finish();
    f.start_offset = 0;
    f.lines_before_start = 0;
    f.lines = 0;
}

enum class PathState { Same, Missing, Replaced };

PathState path_state(const FollowReader& f) {
    struct stat st {};
    if (::stat(f.path.c_str(), &st) != 0) return PathState::Missing;
    return f.file->is(st) ? PathState::Same : PathState::Replaced;
}

enum class Moved { Not, Back, On };

// Opens the file the path names now into `fd`. Not while it cannot be opened
// (gone again, or not readable: said once); Back when the path names the file
// being read again.
Moved open_replacement(FollowReader& f, int& fd) {
    do fd = ::open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno != ENOENT && !f.open_warned) {
            logger("tessly::files")
                ->warn("{} was replaced, but the new file cannot be opened: {}; still trying",
                       f.path, os_error_text(errno));
            f.open_warned = true;
        }
        return Moved::Not;
    }
    f.open_warned = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && f.file->is(st)) {
        // Moved away and back: still the file being read.
        ::close(fd);
        fd = -1;
        return Moved::Back;
    }
    return Moved::On;
}

// Reads the new file `fd` from its start from now on.
void switch_to(FollowReader& f, int fd) {
    logger("tessly::files")->debug("{} was replaced, following the new file", f.path);
    f.watch.watch_file(fd);
    auto file = std::make_unique<FollowedFile>(fd, 0);
    f.file = file.get();
    f.reader = ByteReader(std::move(file), kFollowBuffer);
    count_from_start(f);
}

}  // namespace

FollowReader::FollowReader(std::string path_text, int fd, std::uint64_t offset)
    : path(std::move(path_text)),
      watch(path),
      file(new FollowedFile(fd, offset)),
      reader(std::unique_ptr<ByteInput>(file), kFollowBuffer),
      start_offset(offset),
      invalid_utf8(path) {
    watch.watch_file(fd);
}

FollowReader::~FollowReader() {
    if (next_fd >= 0) ::close(next_fd);
    invalid_utf8.finish();
}

std::uint64_t FollowReader::line_number() {
    if (!lines_before_start) lines_before_start = file->line_feeds_before(start_offset);
    return lines_before_start.value_or(0) + lines;
}

Pulled follow_next(FollowReader& f) {
    if (f.ended) return Pulled::end();
    if (f.line_out) {
        f.partial.clear();
        f.line_out = false;
    }
    if (f.next_fd >= 0) switch_to(f, std::exchange(f.next_fd, -1));
    if (!f.partial.empty()) {
        // What is left of an over-long line after its first piece.
        const bool complete = f.partial.back() == '\n';
        if (f.partial.size() - (complete ? 1 : 0) > kLongLine) return piece_out(f);
        if (complete) {
            f.line_out = true;
            return hand_out(f, f.partial);
        }
    }
    for (;;) {
        const ReadResult read = f.reader.read_line();
        if (!read.ok()) {
            stop(f, *read.error);
            return Pulled::end();
        }
        if (read.bytes.empty()) {
            if (f.file->rewritten()) {
                // Truncated in place: what was read of a line is gone; read
                // the new content from the start.
                logger("tessly::files")
                    ->debug("{} was truncated, reading it from the start", f.path);
                f.reader.discard_buffer();
                f.partial.clear();
                f.file->restart();
                f.replaced = false;
                count_from_start(f);
                continue;
            }
            if (f.replaced) {
                // Read to its end after the path moved on: nothing more will
                // come to the old file.
                int fd = -1;
                const Moved moved = open_replacement(f, fd);
                if (moved != Moved::Not) f.replaced = false;
                if (moved == Moved::Back) continue;
                if (moved == Moved::On) {
                    if (f.partial.empty()) {
                        switch_to(f, fd);
                        continue;
                    }
                    // The old file's last line goes first, counted in its file.
                    f.next_fd = fd;
                    f.line_out = true;
                    return hand_out(f, f.partial);
                }
            } else if (path_state(f) == PathState::Replaced) {
                // Lines FreeSWITCH wrote to the old file just before it
                // moved on may have come in since the last read.
                f.replaced = true;
                continue;
            }
            if (!f.idle_told) {
                const auto now = std::chrono::steady_clock::now();
                if (!f.quiet_since) f.quiet_since = now;
                const auto quiet = now - *f.quiet_since;
                if (quiet < kQuietPeriod) {
                    f.watch.wait(std::chrono::duration_cast<std::chrono::microseconds>(
                        kQuietPeriod - quiet));
                    continue;
                }
                f.idle_told = true;
                return Pulled::idle();
            }
            f.watch.wait(f.poll_interval);
            continue;
        }
        f.quiet_since.reset();
        f.idle_told = false;
        if (read.bytes.back() != '\n') {
            f.partial.append(read.bytes);
            if (f.partial.size() > kLongLine) return piece_out(f);
            continue;
        }
        std::string_view bytes = read.bytes;
        if (f.partial.empty() && read.valid_utf8) {
            ++f.lines;
            f.in_long_line = false;
            bytes.remove_suffix(1);
            return Pulled::of(bytes);
        }
        if (!f.partial.empty()) {
            f.partial.append(bytes);
            if (f.partial.size() - 1 > kLongLine) return piece_out(f);
            bytes = f.partial;
            f.line_out = true;
        }
        return hand_out(f, bytes);
    }
}

TailFollower::TailFollower(std::vector<HistoryLine> history, std::unique_ptr<FollowReader> follow)
    : history_(std::move(history)), follow_(std::move(follow)) {}

Pulled TailFollower::pull() {
    if (next_ < history_.size()) {
        const HistoryLine& line = history_[next_++];
        return Pulled::of(line.text, line.widenings);
    }
    if (!history_.empty()) {
        history_ = {};
        next_ = 0;
    }
    return follow_next(*follow_);
}

ReplayFollower::ReplayFollower(std::unique_ptr<FileLines> replay,
                               std::unique_ptr<FollowReader> follow)
    : replay_(std::move(replay)), follow_(std::move(follow)) {}

Pulled ReplayFollower::pull() {
    if (replay_) {
        const Pulled pulled = replay_->pull();
        if (pulled.status != PullStatus::End) return pulled;
        replay_failed_ = replay_->failed();
        follow_->lines_before_start = replay_->lines_read();
        replay_.reset();
    }
    return follow_next(*follow_);
}

Opened<TailFollower> open_tail(const std::filesystem::path& path, std::uint64_t lines) {
    std::string error;
    FdGuard fd{open_file(path, error)};
    std::uint64_t size = 0;
    std::uint64_t end = 0;
    if (fd.fd < 0 || !file_size(fd.fd, size, error) ||
        !complete_lines_end(fd.fd, size, end, error)) {
        return Opened<TailFollower>::fail(std::move(error));
    }
    // A compressed archive does not grow; its tail is no text.
    if (const Compression format = compression_of(path, fd.fd); format != Compression::None) {
        return Opened<TailFollower>::fail(std::string(compression_label(format)) +
                                          "-compressed; tail follows a plain log (read shows it)");
    }
    Opened<FollowReader> follow = open_follow(path, fd.fd, end);
    if (!follow) return Opened<TailFollower>::fail(std::move(follow.error));

    std::vector<HistoryLine> history;
    if (lines > 0 && end > 0) {
        const std::uint64_t window =
            lines > std::numeric_limits<std::uint64_t>::max() / kBytesPerTailLine
                ? std::numeric_limits<std::uint64_t>::max()
                : lines * kBytesPerTailLine;
        const std::uint64_t start = window < size ? size - window : 0;
        if (!seek_to(fd.fd, start, error)) return Opened<TailFollower>::fail(std::move(error));
        // Only the complete lines: the reader stops at `end`.
        const std::uint64_t limit = end > start ? end - start : 0;
        ByteReader reader(std::make_unique<FdInput>(fd.release(), true, start, limit));
        std::string storage;
        std::vector<core::Widening> widenings;
        // The offset of the first ill-formed byte of each line that has one.
        std::vector<std::pair<std::size_t, std::size_t>> invalid;
        for (;;) {
            const ReadResult read = reader.read_line();
            if (!read.ok()) return Opened<TailFollower>::fail(*read.error);
            if (read.bytes.empty()) break;
            const core::DecodedLine decoded = core::decode_line(read.bytes, storage, &widenings);
            if (decoded.decoding.status == core::LineDecoding::Status::Invalid)
                invalid.emplace_back(history.size(), decoded.decoding.offset);
            history.push_back({std::string(decoded.text), widenings});
        }
        // Every line read ended in a line feed before `end`.
        const std::size_t read_count = history.size();
        // Starting mid-file, the first line read is most likely a piece of one.
        std::size_t first = start > 0 && !history.empty() ? 1 : 0;
        if (history.size() - first > lines) first = history.size() - lines;
        history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(first));
        // Warnings for the lines shown; numbering them counts the lines before the window.
        FollowReader& f = *follow.value;
        for (const auto& [index, offset] : invalid) {
            if (index < first) continue;
            if (f.invalid_utf8.shows_next() && !f.lines_before_start) {
                const auto before = f.file->line_feeds_before(start);
                if (before) f.lines_before_start = *before + read_count;
            }
            const std::uint64_t window_start =
                f.lines_before_start ? *f.lines_before_start - read_count : 0;
            f.invalid_utf8.note(window_start + index + 1, offset);
        }
    }

    return Opened<TailFollower>::ok(
        std::make_unique<TailFollower>(std::move(history), std::move(follow.value)));
}

Opened<ReplayFollower> open_replay(const std::filesystem::path& path) {
    std::string error;
    FdGuard replay_fd{open_file(path, error)};
    if (replay_fd.fd < 0) return Opened<ReplayFollower>::fail(std::move(error));

    std::uint64_t size = 0;
    std::uint64_t end = 0;
    if (!file_size(replay_fd.fd, size, error))
        return Opened<ReplayFollower>::fail(std::move(error));
    end = size;
    const Compression format = compression_of(path, replay_fd.fd);
    if (format == Compression::None && !complete_lines_end(replay_fd.fd, size, end, error)) {
        return Opened<ReplayFollower>::fail(std::move(error));
    }
    Opened<FollowReader> follow = open_follow(path, replay_fd.fd, end);
    if (!follow) return Opened<ReplayFollower>::fail(std::move(follow.error));

    std::unique_ptr<ByteInput> input;
    if (format != Compression::None) {
        input = decoded(format, std::make_unique<FdInput>(replay_fd.release(), true));
    } else {
        // The replay hands out the complete lines; the follower starts after them.
        input = std::make_unique<FdInput>(replay_fd.release(), true, 0, end);
    }
    auto replay =
        std::make_unique<FileLines>(std::make_unique<ByteReader>(std::move(input)), path.string());
    return Opened<ReplayFollower>::ok(
        std::make_unique<ReplayFollower>(std::move(replay), std::move(follow.value)));
}

}  // namespace tessly::app
