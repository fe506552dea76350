#include "app/files/follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>
#include <utility>

#include "app/diagnostics.h"
#include "app/files/xz_input.h"
#include "core/decode.h"

namespace tessly::app {

namespace {

// Bytes of history assumed per wanted tail line.
constexpr std::uint64_t kBytesPerTailLine = 1024;
constexpr std::size_t kFollowBuffer = 64 * 1024;
constexpr std::size_t kBackScanChunk = 64 * 1024;

// Closes a descriptor unless ownership was passed on.
struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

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

// A complete line (or the last line of a file left behind) as text.
Pulled hand_out(FollowReader& f, std::string_view bytes) {
    const core::DecodedLine decoded = core::decode_line(bytes, f.storage);
    if (decoded.decoding.status == core::LineDecoding::Status::Invalid) {
        logger("tessly::files")
            ->warn("invalid UTF-8 byte at offset {} while tailing {}, recovered with U+FFFD",
                   decoded.decoding.offset, f.path);
    }
    return Pulled::of(decoded.text);
}

enum class PathState { Same, Missing, Replaced };

PathState path_state(const FollowReader& f) {
    struct stat st {};
    if (::stat(f.path.c_str(), &st) != 0) return PathState::Missing;
    return f.file->is(st) ? PathState::Same : PathState::Replaced;
}

enum class Moved { Not, Back, On };

// Moves on to the file the path names now, from its start. Not while it
// cannot be opened (gone again, or not readable: said once); Back when the
// path names the file being read again.
Moved follow_new_file(FollowReader& f) {
    int fd = -1;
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
        return Moved::Back;
    }
    logger("tessly::files")->debug("{} was replaced, following the new file", f.path);
    auto file = std::make_unique<FollowedFile>(fd, 0);
    f.file = file.get();
    f.reader = ByteReader(std::move(file), kFollowBuffer);
    return Moved::On;
}

}  // namespace

FollowReader::FollowReader(std::string path_text, int fd, std::uint64_t offset)
    : path(std::move(path_text)),
      file(new FollowedFile(fd, offset)),
      reader(std::unique_ptr<ByteInput>(file), kFollowBuffer) {}

Pulled follow_next(FollowReader& f) {
    if (f.ended) return Pulled::end();
    if (f.line_out) {
        f.partial.clear();
        f.line_out = false;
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
                continue;
            }
            if (f.replaced) {
                // Read to its end after the path moved on: nothing more will
                // come to the old file.
                const Moved moved = follow_new_file(f);
                if (moved != Moved::Not) {
                    f.replaced = false;
                    if (moved == Moved::Back || f.partial.empty()) continue;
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
                f.idle_told = true;
                return Pulled::idle();
            }
            std::this_thread::sleep_for(f.poll_interval);
            continue;
        }
        f.idle_told = false;
        if (read.bytes.back() != '\n') {
            f.partial.append(read.bytes);
            continue;
        }
        std::string_view bytes = read.bytes;
        if (f.partial.empty() && read.valid_utf8) {
            bytes.remove_suffix(1);
            return Pulled::of(bytes);
        }
        if (!f.partial.empty()) {
            f.partial.append(bytes);
            bytes = f.partial;
            f.line_out = true;
        }
        return hand_out(f, bytes);
    }
}

TailFollower::TailFollower(std::vector<std::string> history, std::unique_ptr<FollowReader> follow)
    : history_(std::move(history)), follow_(std::move(follow)) {}

Pulled TailFollower::pull() {
    if (next_ < history_.size()) return Pulled::of(history_[next_++]);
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
    Opened<FollowReader> follow = open_follow(path, fd.fd, end);
    if (!follow) return Opened<TailFollower>::fail(std::move(follow.error));

    std::vector<std::string> history;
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
        for (;;) {
            const ReadResult read = reader.read_line();
            if (!read.ok()) return Opened<TailFollower>::fail(*read.error);
            if (read.bytes.empty()) break;
            const core::DecodedLine decoded = core::decode_line(read.bytes, storage);
            if (decoded.decoding.status == core::LineDecoding::Status::Invalid) {
                logger("tessly::files")
                    ->warn("invalid UTF-8 byte at offset {}, recovered with U+FFFD",
                           decoded.decoding.offset);
            }
            history.emplace_back(decoded.text);
        }
        // Starting mid-file, the first line read is most likely a piece of one.
        if (start > 0 && !history.empty()) history.erase(history.begin());
        if (history.size() > lines) {
            history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(lines));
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
    if (!is_xz_path(path) && !complete_lines_end(replay_fd.fd, size, end, error)) {
        return Opened<ReplayFollower>::fail(std::move(error));
    }
    Opened<FollowReader> follow = open_follow(path, replay_fd.fd, end);
    if (!follow) return Opened<ReplayFollower>::fail(std::move(follow.error));

    std::unique_ptr<ByteInput> input;
    if (is_xz_path(path)) {
        input = std::make_unique<XzInput>(std::make_unique<FdInput>(replay_fd.release(), true));
    } else {
        // The replay hands out the complete lines; the follower starts after them.
        input = std::make_unique<FdInput>(replay_fd.release(), true, 0, end);
    }
    auto replay = std::make_unique<FileLines>(std::make_unique<ByteReader>(std::move(input)));
    return Opened<ReplayFollower>::ok(
        std::make_unique<ReplayFollower>(std::move(replay), std::move(follow.value)));
}

}  // namespace tessly::app
