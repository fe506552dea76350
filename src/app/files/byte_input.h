#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessly::app {

// A raw byte stream: a file descriptor, or a decompressor over one.
class ByteInput {
  public:
    virtual ~ByteInput() = default;
    // Reads up to `size` (> 0) bytes into `dst`. Returns the number read, 0
    // when the input has nothing more for now (its end, or for a growing
    // file the end so far), or -1 with `error` set.
    virtual std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) = 0;
};

// The text of an errno value, as the operating system words it.
std::string os_error_text(int errnum);

// Reads exactly `size` bytes at `offset` of `fd` unless the file ends first; the count read,
// or -1 on a read error. The descriptor's own offset does not move.
std::ptrdiff_t pread_full(int fd, char* dst, std::size_t size, std::uint64_t offset);

// Closes a descriptor unless ownership was passed on.
struct FdGuard {
    explicit FdGuard(int descriptor) : fd(descriptor) {}
    ~FdGuard();
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int release();

    int fd;
};

// Reads a file descriptor from its current offset. An owned descriptor is
// closed with the object. With a limit, no byte at or past offset
// `start + limit` is read, where `start` is the offset given here.
class FdInput final : public ByteInput {
  public:
    FdInput(int fd, bool owned, std::uint64_t start = 0,
            std::optional<std::uint64_t> limit = std::nullopt);
    ~FdInput() override;
    FdInput(const FdInput&) = delete;
    FdInput& operator=(const FdInput&) = delete;

    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override;

    int fd() const { return fd_; }
    // The file offset of the next byte to read.
    std::uint64_t position() const { return position_; }
    // Moves to `offset` (used after a truncation). False with `error` set on failure.
    bool seek(std::uint64_t offset, std::string& error);

  private:
    int fd_;
    bool owned_;
    std::uint64_t position_;
    std::optional<std::uint64_t> end_;
};

}  // namespace tessly::app
