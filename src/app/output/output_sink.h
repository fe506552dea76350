#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessly::app {

// Where a command's output goes: a file descriptor (standard output), a pager
// that is started on the first write (so a command that prints nothing never
// starts one), or memory, where tests read it back. Writes are buffered; `flush`
// pushes them out and reports errors (a closed pipe as BrokenPipe), `finish`
// closes the pager's input and waits for it and never fails.
class OutputSink {
  public:
    // Writes to `fd`, which the caller keeps open and closes.
    static OutputSink to_fd(int fd);
    static OutputSink to_stdout();
    static OutputSink deferred_pager();
    // Keeps everything written; `text` returns it.
    static OutputSink in_memory();

    OutputSink(OutputSink&& other) noexcept;
    OutputSink& operator=(OutputSink&&) = delete;
    OutputSink(const OutputSink&) = delete;
    ~OutputSink();

    void write(std::string_view bytes);
    void flush();
    void finish() noexcept;

    bool is_pager() const { return mode_ == Mode::Pager; }
    // What an in-memory sink holds, and forgetting it.
    std::string_view text() const { return buffer_; }
    void clear_text() { buffer_.clear(); }

  private:
    enum class Mode { Fd, DeferredPager, Pager, Memory };
    OutputSink(Mode mode, int fd) : mode_(mode), fd_(fd) {}
    void start_pager();

    Mode mode_;
    int fd_ = 1;
    pid_t child_ = -1;
    std::string program_;
    std::string buffer_;
};

// The pager command from TESSLY_PAGER's value (absent: "less"), split at
// white space; a bare "less" gets "-RFX". Empty when the value is blank.
std::vector<std::string> pager_command(const char* env_value);

// Writes all of `bytes` to `fd`, retrying after interruptions. Throws
// BrokenPipe on EPIPE and Error otherwise.
void write_all(int fd, std::string_view bytes);

}  // namespace tessly::app
