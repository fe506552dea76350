#include "app/commands/list_command.h"

#include <fmt/core.h>

#include "app/files/format_size.h"
#include "app/files/log_file.h"
#include "app/output/output_sink.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

// "2024-03-05 14:07" for the stamp 2024-03-05-14-07-09.
std::string label(const LogFile& file) {
    if (!file.stamp) return "(current)";
    const std::string& s = *file.stamp;
    return s.substr(0, 10) + " " + s.substr(11, 2) + ":" + s.substr(14, 2);
}

}  // namespace

void list_command(const Cli& cli, OutputSink& out) {
    for (const LogFile& file : discover_log_files(cli.dir))
        // Discovery keeps UTF-8 names only, but a name may hold a line feed that would forge a
        // row, or an escape sequence.
        out.write(fmt::format("{:<17} {:>6}  {}\n", label(file), format_size(file.size),
                              core::escape_control_chars(file.path.filename().string())));
}

}  // namespace tessly::app
