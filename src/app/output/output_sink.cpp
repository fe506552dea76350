/*
 * Buffers a command's output and writes it to a descriptor once 64 KiB collect or on `flush`. A
 * deferred-pager sink becomes a pipe to a spawned pager on its first write, and stays on standard
 * output if the pager cannot start. `finish`, which the destructor also calls, acts only on a
 * pager sink: it flushes what is left, closes the pipe and reaps the child, logging any trouble
 * instead of throwing. Memory sinks never write out; their buffer is the text.
 */
#include "app/output/output_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/diagnostics.h"
#include "app/error.h"
#include "core/decode.h"
#include "core/text/white_space.h"

extern char** environ;

namespace tessly::app {
namespace {

// `write` pushes the buffer out once it reaches this many bytes.
constexpr std::size_t kBufferLimit = 64 * 1024;

// Formats a waitpid status for the pager warning; an exit with code 2 gives "exit status: 2".
std::string describe_exit(int status) {
    if (WIFEXITED(status)) return "exit status: " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal: " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

std::vector<std::string> pager_command(const char* env_value) {
    // An absent value, or one that is not valid UTF-8, falls back to "less".
    std::string_view text = env_value && core::is_valid_utf8(env_value) ? env_value : "less";
    std::vector<std::string> words;
    std::string word;
    // Splits at runs of white space: "  less  -S" gives {"less", "-S"}, and an all-blank value
    // gives no words.
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t n = core::leading_white_space(text.substr(i))) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            i += n;
        } else {
            word += text[i++];
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    // Only an exactly bare "less" gets the flags; "less -S" keeps the user's own options.
    if (words.size() == 1 && words[0] == "less") words.push_back("-RFX");
    return words;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) throw BrokenPipe{};
            throw Error(os_error(errno));
        }
        // A write that moves zero bytes would otherwise loop forever.
        if (n == 0) throw Error("failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

OutputSink OutputSink::to_fd(int fd) {
    return OutputSink(Mode::Fd, fd);
}
OutputSink OutputSink::to_stdout() {
    return to_fd(STDOUT_FILENO);
}
OutputSink OutputSink::deferred_pager() {
    return OutputSink(Mode::DeferredPager, STDOUT_FILENO);
}
OutputSink OutputSink::in_memory() {
    return OutputSink(Mode::Memory, -1);
}

// The moved-from sink is left as an Fd sink with no descriptor and no child, so its destructor's
// `finish` does nothing.
OutputSink::OutputSink(OutputSink&& o) noexcept
    : mode_(o.mode_),
      fd_(o.fd_),
      child_(o.child_),
      program_(std::move(o.program_)),
      buffer_(std::move(o.buffer_)) {
    o.mode_ = Mode::Fd;
    o.fd_ = -1;
    o.child_ = -1;
}

OutputSink::~OutputSink() {
    finish();
}

void OutputSink::write(std::string_view bytes) {
    // The first write starts the pager. `start_pager` leaves the mode as Fd or Pager, so this
    // branch runs only once.
    if (mode_ == Mode::DeferredPager) start_pager();
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferLimit) flush();
}

void OutputSink::flush() {
    // A memory sink keeps everything in `buffer_` for `text()`.
    if (buffer_.empty() || mode_ == Mode::Memory) return;
    std::string pending;
    pending.swap(buffer_);  // never write the same bytes twice, even after an error
    write_all(fd_, pending);
}

void OutputSink::start_pager() {
    mode_ = Mode::Fd;  // whatever happens below, the deferred state is over
    const auto words = pager_command(std::getenv("TESSLY_PAGER"));
    // A blank TESSLY_PAGER means no pager; output stays on the standard output descriptor set at
    // construction.
    if (words.empty()) return;
    program_ = words[0];
    auto log = logger("tessly::pager");

    int pipe_fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. The dup2 onto descriptor 0 makes a copy of
    // the read end that survives exec.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        log->warn("failed to spawn pager {}: {}; output goes to stdout", program_, os_error(errno));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // We ignore SIGPIPE ourselves; the pager gets the default back.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipe_fds[0]);
    // `posix_spawnp` returns the error number itself rather than setting errno, so `rc` is what
    // gets reported.
    if (rc != 0) {
        ::close(pipe_fds[1]);
        log->warn("failed to spawn pager {}: {}; output goes to stdout", program_, os_error(rc));
        return;
    }
    // Only after a successful spawn does the sink write into the pipe and own a child to wait for.
    mode_ = Mode::Pager;
    fd_ = pipe_fds[1];
    child_ = pid;
}

void OutputSink::finish() noexcept {
    // Only a pager sink flushes here; other sinks depend on the caller's `flush`.
    if (mode_ != Mode::Pager) return;
    try {
        flush();
    } catch (...) {
        // A pager that quit early is not an error; the command saw it already.
    }
    buffer_.clear();
    ::close(fd_);
    // With the pipe closed the pager sees end of input and can exit, and the sink falls back to
    // standard output.
    fd_ = STDOUT_FILENO;
    mode_ = Mode::Fd;
    int status = 0;
    pid_t r;
    // Retries waitpid when a signal interrupts it, so the wait is not abandoned early.
    do r = ::waitpid(child_, &status, 0);
    while (r < 0 && errno == EINTR);
    auto log = logger("tessly::pager");
    if (r < 0)
        log->warn("waiting for the pager failed: {}", os_error(errno));
    else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        log->warn("pager exited with {}", describe_exit(status));
    child_ = -1;
}

}  // namespace tessly::app
