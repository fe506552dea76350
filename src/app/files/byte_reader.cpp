#include "app/files/byte_reader.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/files/compression.h"
#include "core/decode.h"

namespace tessly::app {

ByteReader::ByteReader(std::unique_ptr<ByteInput> input, std::size_t buffer)
    : input_(std::move(input)), buffer_(new char[buffer]), capacity_(buffer) {}

bool ByteReader::refill(std::string& error) {
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        valid_ = valid_ > begin_ ? valid_ - begin_ : 0;
        scan_ -= begin_;
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        const std::size_t bigger = capacity_ * 2;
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
                const std::string_view line(base + begin_, stop - begin_);
                const bool valid = stop <= valid_;
                begin_ = scan_ = stop;
                // Past an ill-formed byte: check again from the next line on.
                if (!valid) extend_valid();
                return {line, std::nullopt, valid};
            }
            scan_ = end_;
        }
        std::string error;
        if (!refill(error)) return {{}, std::move(error)};
        if (last_read_ == 0) {
            const std::string_view rest(buffer_.get() + begin_, end_ - begin_);
            const bool valid = end_ <= valid_;
            begin_ = scan_ = valid_ = end_;
            return {rest, std::nullopt, valid};
        }
    }
}

ReadResult ByteReader::read_block() {
    if (begin_ == end_) {
        begin_ = scan_ = end_ = valid_ = 0;
        std::string error;
        if (!refill(error)) return {{}, std::move(error)};
    }
    const std::string_view block(buffer_.get() + begin_, end_ - begin_);
    begin_ = scan_ = end_;
    return {block, std::nullopt};
}

void ByteReader::discard_buffer() {
    begin_ = scan_ = end_ = 0;
}

int open_file(const std::filesystem::path& path, std::string& error) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno == EINTR) continue;
        error = os_error_text(errno);
        return -1;
    }
}

Opened<ByteReader> open_reader(const std::filesystem::path& path) {
    std::string error;
    const int fd = open_file(path, error);
    if (fd < 0) return Opened<ByteReader>::fail(std::move(error));
    return Opened<ByteReader>::ok(std::make_unique<ByteReader>(
        decompressed(std::make_unique<FdInput>(fd, true), compression_named(path))));
}

}  // namespace tessly::app
