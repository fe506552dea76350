/*
 * Implements the error helpers. UsageError keeps its lines and joins them with newlines for its
 * what() text; print_usage_error writes each line with control characters escaped; os_error and
 * internal_error_message build their messages with fmt.
 */
#include "app/error.h"

#include <fmt/core.h>

#include <cstring>
#include <ostream>

#include "core/text/control_chars.h"

#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

// Lines are separated, not terminated: {"a", "b"} gives "a\nb", and an empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace

UsageError::UsageError(std::vector<std::string> lines, int status)
    : std::runtime_error(joined(lines)), lines_(std::move(lines)), status_(status) {}

void print_usage_error(std::ostream& err, const UsageError& error) {
    for (const auto& line : error.lines()) err << core::escape_control_chars(line) << '\n';
}

std::string os_error(int errnum) {
    return fmt::format("{} (os error {})", std::strerror(errnum), errnum);
}

std::string internal_error_message(std::string_view what) {
    return fmt::format("tessly: internal error: {}; please report it with the command line",
                       core::escape_control_chars(what));
}

}  // namespace tessly::app
