#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>
#include <string_view>

namespace tessly::app {

// A failure that ends the command: the entry point prints "tessly: " and the
// message on standard error and exits with status 1.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command line the program cannot act on: a syntax error, an invalid option
// value (a level, a category, a regular expression, a date), an unusable
// TESSLY_CONFIRM_SIZE. It carries the lines to show and the exit status; the
// entry point prints it once (`print_usage_error`).
class UsageError : public std::runtime_error {
  public:
    explicit UsageError(std::vector<std::string> lines, int status = 2);

    const std::vector<std::string>& lines() const { return lines_; }
    int status() const { return status_; }

  private:
    std::vector<std::string> lines_;
    int status_;
};

// Writes the error's lines to `err`, each with its control characters made
// visible: the lines quote the user's values.
void print_usage_error(std::ostream& err, const UsageError& error);

// Standard output or the pager went away: the command ends quietly, status 0.
struct BrokenPipe {};

// Some input could not be opened or read to its end. Each failure was
// reported where it happened and the command printed what it could read;
// the entry point exits with status 1 and adds nothing.
struct InputFailed {};

// "No such file or directory (os error 2)" for an errno value.
std::string os_error(int errnum);

// What the user sees when an exception that is not one of the above reaches the entry
// point: a fault of this program, never a library's own text alone ("std::bad_alloc").
// "tessly: internal error: {what}; please report it with the command line", control
// characters made visible.
std::string internal_error_message(std::string_view what);

}  // namespace tessly::app
