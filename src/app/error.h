#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tessly::app {

// A failure that ends the command: the entry point prints "tessly: " and the
// message on standard error and exits with status 1.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An invalid option value (a level, a category, a regular expression...):
// the message has been printed already; the entry point exits with status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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
