#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/files/byte_input.h"

namespace tessly::app {

// One opening of a followed log file. It reads with pread from its own
// position, so the descriptor may be shared with a reader that is still
// replaying the same file. It remembers which file it is (device and inode)
// and the last bytes it read, to tell a file rewritten under it from one
// that only grew.
class FollowedFile final : public ByteInput {
  public:
    // Takes ownership of `fd`; reading starts at `offset`.
    FollowedFile(int fd, std::uint64_t offset);
    ~FollowedFile() override;
    FollowedFile(const FollowedFile&) = delete;
    FollowedFile& operator=(const FollowedFile&) = delete;

    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override;

    int fd() const { return fd_; }
    std::uint64_t position() const { return position_; }

    // Whether the path now names this same file.
    bool is(const struct stat& st) const { return st.st_dev == dev_ && st.st_ino == ino_; }

    // Whether the bytes already read are gone: the file is shorter than the
    // position (truncated in place), or the bytes just before the position
    // changed (truncated and written again past the old position, as with
    // logrotate's copytruncate under a busy switch). The first read after
    // the end was reached looks before it reads on, and reads nothing from
    // a rewritten file.
    bool rewritten();

    // Reads the file again from its start.
    void restart();

  private:
    // Bytes kept from the end of what was read; a log line is longer than
    // this, so a rewrite that happens to match them is out of reach.
    static constexpr std::size_t kMark = 64;

    void remember(const char* bytes, std::size_t n);
    bool changed() const;

    int fd_;
    std::uint64_t position_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    char mark_[kMark] = {};
    std::size_t mark_len_ = 0;  // the bytes before position_ held in mark_
    bool at_end_ = false;       // the last read found nothing more
    bool rewrite_seen_ = false;
};

}  // namespace tessly::app
