/*
 * Builds the actions popup for a call leg and the command each entry runs. Labels and commands
 * share one index: positions below kBuiltinActions are this program's search and tail, and the
 * rest map to the configured tools in order. action_command resolves an index into an
 * ActionCommand, self_path supplies this program's path, and exec_action replaces the process with
 * the result.
 */
#include "app/monitor/actions.h"

#include <fmt/core.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "app/error.h"
#include "app/monitor/row_cells.h"
#include "core/decode.h"
#include "core/text/control_chars.h"
#include "core/uuid.h"

namespace tessly::app {
namespace {

constexpr std::string_view kPlaceholder = "{{uuid}}";
// Bytes of the date at the front of a row's start timestamp.
constexpr std::size_t kDateBytes = 10;

// A byte starts a UTF-8 character unless it has the continuation form 10xxxxxx.
bool starts_character(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

}  // namespace

std::vector<std::string> action_labels(const std::vector<Tool>& tools, std::string_view uuid) {
    // The labels show only the first eight characters of the UUID, passed through cell_text.
    const std::string shown = cell_text(first_chars(uuid, 8));
    std::vector<std::string> labels = {
        fmt::format("search  (tessly search --uuid {}...)", shown),
        fmt::format("tail    (tessly tail --uuid {}...)", shown),
    };
    for (const Tool& tool : tools)
        labels.push_back(fmt::format("{}  ({})", cell_text(tool.name), cell_text(tool.command)));
    return labels;
}

std::string expand_command(std::string_view command, std::string_view uuid) {
    std::string out;
    std::size_t from = 0;
    // The search resumes after each replaced token, so placeholder text inside `uuid` is never
    // expanded again. For example, "a{{uuid}}b" with uuid "X" gives "aXb".
    for (std::size_t at = command.find(kPlaceholder); at != std::string_view::npos;
         at = command.find(kPlaceholder, from)) {
        out.append(command.substr(from, at - from));
        out.append(uuid);
        from = at + kPlaceholder.size();
    }
    out.append(command.substr(from));
    return out;
}

std::optional<std::string> start_date_of(std::string_view started_at) {
    if (started_at.size() < kDateBytes) return std::nullopt;
    // A continuation byte right after the tenth means the cut would split a character, so no date
    // is returned. A value of exactly ten bytes is taken as it is.
    if (started_at.size() > kDateBytes && !starts_character(started_at[kDateBytes]))
        return std::nullopt;
    return std::string(started_at.substr(0, kDateBytes));
}

ActionCommand action_command(const std::vector<Tool>& tools, std::size_t index,
                             std::string_view uuid, std::string_view log_dir,
                             const std::optional<std::string>& start_date,
                             const std::string& self) {
    if (index < kBuiltinActions) {
        std::string storage;
        // `storage` backs the decoded text, which is copied into `dir` while `storage` is still
        // alive.
        const std::string dir(core::decode_line(log_dir, storage).text);
        ActionCommand out{self, {self, "--dir", dir}};
        // Index 0 runs search and index 1 runs tail.
        out.argv.emplace_back(index == 0 ? "search" : "tail");
        out.argv.emplace_back("--uuid");
        out.argv.emplace_back(uuid);
        // Only search gets --from, and only when a start date is known.
        if (index == 0 && start_date) {
            out.argv.emplace_back("--from");
            out.argv.push_back(*start_date);
        }
        return out;
    }
    const std::size_t tool_index = index - kBuiltinActions;
    // An index past the last tool throws.
    if (tool_index >= tools.size()) throw Error(fmt::format("no action number {}", index));
    const Tool& tool = tools[tool_index];
    // Only commands holding the placeholder use `uuid`, so only they need the shape check.
    if (tool.command.find(kPlaceholder) != std::string::npos && !core::is_uuid(uuid)) {
        throw Error(fmt::format("refusing to run {}: {} is not a UUID",
                                core::escape_control_chars(tool.name),
                                core::escape_control_chars(uuid)));
    }
    return ActionCommand{"sh", {"sh", "-c", expand_command(tool.command, uuid)}};
}

std::string self_path() {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink does not add a terminator, and a result that fills the whole buffer may be cut
    // short, so it is reported as too long.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        throw Error("cannot find the path of this program: " +
                    os_error(n < 0 ? errno : ENAMETOOLONG));
    return std::string(buffer, static_cast<std::size_t>(n));
}

void exec_action(const ActionCommand& command) {
    std::vector<char*> argv;
    // The const_cast only matches the exec signature; the strings live in `command` for the whole
    // call.
    for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // A program name with a slash is run as a path; a bare name is looked up on PATH by execvp.
    if (command.program.find('/') != std::string::npos)
        ::execv(command.program.c_str(), argv.data());
    else
        ::execvp(command.program.c_str(), argv.data());
    // Reached only when the exec failed, with errno set by that call.
    throw Error(fmt::format("cannot run {}: {}", command.program, os_error(errno)));
}

}  // namespace tessly::app
