#include "app/files/byte_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "app/files/compression.h"
#include "core/decode.h"

namespace tessly::app {

ByteReader::ByteReader(std::unique_ptr<ByteInput> input, std::size_t buffer,
                       std::size_t longest_line)
    : input_(std::move(input)),
      buffer_(new char[buffer]),
      capacity_(buffer),
      longest_line_(longest_line) {}

bool ByteReader::refill(std::string& error) {
    if (begin_ > 0) {
        base_ += begin_;
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        valid_ = valid_ > begin_ ? valid_ - begin_ : 0;
        scan_ -= begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        // No more than the longest line needs: a line that fills it is cut.
        const std::size_t bigger =
            std::max(capacity_ + 1, std::min(capacity_ * 2, longest_line_ + kDefaultBuffer));
        std::unique_ptr<char[]> grown(new char[bigger]);
        std::memcpy(grown.get(), buffer_.get(), end_);
        buffer_ = std::move(grown);
        capacity_ = bigger;
    }
    const std::ptrdiff_t n = input_->read(buffer_.get() + end_, capacity_ - end_, error);
    if (n < 0) return false;
    last_read_ = static_cast<std::size_t>(n);
    end_ += last_read_;
    extend_valid();
    return true;
}

void ByteReader::extend_valid() {
    if (valid_ < begin_) valid_ = begin_;
    valid_ += core::valid_utf8_prefix(std::string_view(buffer_.get() + valid_, end_ - valid_));
}

ReadResult ByteReader::read_line() {
    for (;;) {
        const char* base = buffer_.get();
        if (scan_ < end_) {
            const void* lf = std::memchr(base + scan_, '\n', end_ - scan_);
            if (lf != nullptr) {
                const std::size_t stop = static_cast<const char*>(lf) - base + 1;
                if (stop - 1 - begin_ > longest_line_) return cut_line();
                const std::string_view line(base + begin_, stop - begin_);
                const bool valid = stop <= valid_;
                begin_ = scan_ = stop;
                // Past an ill-formed byte: check again from the next line on.
                if (!valid) extend_valid();
                return {line, std::nullopt, valid};
            }
            scan_ = end_;
        }
        if (end_ - begin_ > longest_line_) return cut_line();
        if (failure_) {
            // peek_lines met the failure: the bytes before it come first.
            if (begin_ < end_) return rest();
            return {{}, std::exchange(failure_, std::nullopt)};
        }
        std::string error;
        if (!refill(error)) {
            if (begin_ == end_) return {{}, std::move(error)};
            // What was decoded before a damaged end is still log text.
            failure_ = std::move(error);
            return rest();
        }
        if (last_read_ == 0) return rest();
    }
}

ReadResult ByteReader::rest() {
    const std::string_view rest(buffer_.get() + begin_, end_ - begin_);
    const bool valid = end_ <= valid_;
    begin_ = scan_ = valid_ = end_;
    return {rest, std::nullopt, valid};
}

ReadResult ByteReader::cut_line() {
    const std::string_view line(buffer_.get() + begin_, end_ - begin_);
    const std::size_t n = long_line_cut(line, longest_line_);
    const bool valid = begin_ + n <= valid_;
    begin_ += n;
    scan_ = std::max(scan_, begin_);
    if (!valid) extend_valid();
    return {line.substr(0, n), std::nullopt, valid, /*cut=*/true};
}

ReadResult ByteReader::read_block() {
    if (begin_ == end_) {
        base_ += begin_;
        begin_ = scan_ = end_ = valid_ = 0;
        std::string error;
        if (!refill(error)) return {{}, std::move(error)};
    }
    const std::string_view block(buffer_.get() + begin_, end_ - begin_);
    begin_ = scan_ = end_;
    return {block, std::nullopt};
}

ByteReader::Lines ByteReader::peek_lines() {
    // A line cut for length comes through read_line alone.
    if (longest_line_ < capacity_) return {};
    // Reads only where read_line would, when no whole line is buffered: a pipe may hold back
    // the rest while the lines buffered are wanted now.
    if (scan_ < end_ && std::memchr(buffer_.get() + scan_, '\n', end_ - scan_) == nullptr)
        scan_ = end_;
    if (scan_ == end_ && !failure_ && !drained_ && end_ - begin_ <= longest_line_) {
        std::string error;
        if (!refill(error)) {
            failure_ = std::move(error);
        } else if (last_read_ == 0) {
            drained_ = true;
        }
    }
    const std::size_t stop = std::min(end_, valid_);
    if (stop <= begin_) return {};
    const char* base = buffer_.get();
    const void* lf = ::memrchr(base + begin_, '\n', stop - begin_);
    if (lf == nullptr) return {};
    const std::size_t n = static_cast<const char*>(lf) - (base + begin_) + 1;
    return {std::string_view(base + begin_, n), base_ + begin_};
}

void ByteReader::pass(std::size_t bytes) {
    begin_ += bytes;
    scan_ = std::max(scan_, begin_);
}

void ByteReader::discard_buffer() {
    base_ += end_;
    drained_ = false;
    begin_ = scan_ = end_ = valid_ = 0;
    failure_.reset();
}

int open_file(const std::filesystem::path& path, std::string& error, int* errnum) {
    auto fail = [&](int e) {
        error = e == 0 ? std::string(kNotRegular) : os_error_text(e);
        if (errnum != nullptr) *errnum = e;
        return -1;
    };
    int fd = -1;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer, possibly forever.
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(e);
    }
    // A FIFO, socket or device never ends like a log file does (/dev/zero is
    // one endless line). A directory is let through: reading it fails with
    // the system's own "Is a directory".
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(0);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

Opened<ByteReader> open_reader(const std::filesystem::path& path) {
    std::string error;
    int errnum = 0;
    const int fd = open_file(path, error, &errnum);
    if (fd < 0) return Opened<ByteReader>::fail(std::move(error), errnum);
    return Opened<ByteReader>::ok(std::make_unique<ByteReader>(
        decompressed(std::make_unique<FdInput>(fd, true), compression_named(path))));
}

}  // namespace tessly::app
