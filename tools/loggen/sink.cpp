/*
 * Implements the two sinks behind open_plain and open_xz: PlainSink hands bytes straight to a file
 * descriptor, while XzSink passes them through a liblzma encoder and writes each compressed chunk
 * with the same write_all loop. Both open their descriptor in the constructor, so a failed open
 * throws before the sink exists. close() is where pending output is finished and close errors are
 * reported; the destructors only release resources and never throw.
 */
#include "sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace loggen {
namespace {

// Builds a message of the form "cannot open out.log: No such file or directory" from the errno
// value.
[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(err));
}

int open_fd(const std::string& path, bool append) {
    // "-" opens nothing and reuses standard output; other paths are created with mode 0644
    // (subject to umask).
    if (path == "-") return STDOUT_FILENO;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) fail("cannot open", path, errno);
    return fd;
}

// write may take fewer bytes than asked, so the loop advances past each partial write; EINTR
// retries and any other error throws.
void write_all(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

class PlainSink final : public Sink {
  public:
    PlainSink(std::string path, bool append)
        : path_(std::move(path)), fd_(open_fd(path_, append)) {}
    ~PlainSink() override {
        // Descriptors 0 to 2 stay open, so a "-" sink never closes standard output.
        if (fd_ > STDERR_FILENO) ::close(fd_);
    }
    void write(const char* data, std::size_t size) override { write_all(fd_, data, size, path_); }
    void close() override {
        if (fd_ > STDERR_FILENO && ::close(fd_) != 0) {
            // Cleared before throwing so the destructor does not close the descriptor a second
            // time.
            fd_ = -1;
            fail("cannot close", path_, errno);
        }
        fd_ = -1;
    }

  private:
    std::string path_;
    int fd_;
};

// Rotated FreeSWITCH logs are compressed by logrotate-style jobs; the fast preset keeps a
// gigabyte run within the time budget while the decoder sees an ordinary .xz stream.
class XzSink final : public Sink {
  public:
    explicit XzSink(std::string path) : path_(std::move(path)), fd_(open_fd(path_, false)) {
        lzma_mt mt{};
        // hardware_concurrency returns 0 when unknown, so the clamp yields 1; on eight cores it
        // yields 2.
        mt.threads = std::max(1U, std::min(2U, std::thread::hardware_concurrency()));
        mt.preset = 1;
        mt.check = LZMA_CHECK_CRC64;
        mt.block_size = 8U << 20;
        // When the multithreaded encoder cannot start, the single-threaded one is tried with the
        // same preset and check; only if both fail does the constructor close the file and throw.
        if (lzma_stream_encoder_mt(&strm_, &mt) != LZMA_OK &&
            lzma_easy_encoder(&strm_, 1, LZMA_CHECK_CRC64) != LZMA_OK) {
            ::close(fd_);
            throw std::runtime_error("cannot start the xz encoder for " + path_);
        }
        out_.resize(1 << 20);
    }
    ~XzSink() override {
        lzma_end(&strm_);
        if (fd_ >= 0) ::close(fd_);
    }
    void write(const char* data, std::size_t size) override {
        strm_.next_in = reinterpret_cast<const std::uint8_t*>(data);
        strm_.avail_in = size;
        while (strm_.avail_in > 0) run(LZMA_RUN);
    }
    void close() override {
        lzma_ret ret = LZMA_OK;
        while (ret != LZMA_STREAM_END) ret = run(LZMA_FINISH);
        if (::close(fd_) != 0) {
            fd_ = -1;
            fail("cannot close", path_, errno);
        }
        fd_ = -1;
    }

  private:
    // Resets the output window to the whole buffer, runs one encoder step and writes only the
    // bytes produced, out_.size() minus what is left free.
    lzma_ret run(lzma_action action) {
        strm_.next_out = reinterpret_cast<std::uint8_t*>(out_.data());
        strm_.avail_out = out_.size();
        const lzma_ret ret = lzma_code(&strm_, action);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END)
            throw std::runtime_error("xz encoder failed for " + path_);
        write_all(fd_, out_.data(), out_.size() - strm_.avail_out, path_);
        return ret;
    }

    std::string path_;
    int fd_;
    lzma_stream strm_ = LZMA_STREAM_INIT;
    std::vector<char> out_;
};

}  // namespace

std::unique_ptr<Sink> open_plain(const std::string& path, bool append) {
    return std::make_unique<PlainSink>(path, append);
}

std::unique_ptr<Sink> open_xz(const std::string& path) {
    return std::make_unique<XzSink>(path);
}

}  // namespace loggen
