#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessly::app {

// Where a command's standard output goes: straight to standard output, or
// into a pager that is started on the first write (so a command that prints
// nothing never starts one). Writes are buffered; `flush` pushes them out and
// reports errors (a closed pipe as BrokenPipe), `finish` closes the pager's
// input and waits for it and never fails.
class OutputSink {
  public:
    static OutputSink to_stdout();
    static OutputSink deferred_pager();

    OutputSink(OutputSink&& other) noexcept;
    OutputSink& operator=(OutputSink&&) = delete;
    OutputSink(const OutputSink&) = delete;
    ~OutputSink();

    void write(std::string_view bytes);
    void flush();
    void finish() noexcept;

    bool is_pager() const { return mode_ == Mode::Pager; }

  private:
    enum class Mode { Stdout, DeferredPager, Pager };
    explicit OutputSink(Mode mode) : mode_(mode) {}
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
