#pragma once

#include <string>
#include <string_view>

#include "app/cli/option_table.h"

namespace tessly::app {

// The facts of a build that the page names.
struct ManPageInfo {
    std::string_view date;     // of the release, "2026-12-13"
    std::string_view doc_dir;  // where the example configuration is installed
};

// tessly(1) as roff with the man macros, generated from the option table that the parser, the
// help and the completion scripts are built from: every command with its options, defaults and
// environment defaults, then the environment, files, exit status and an incident walk-through.
std::string man_page(const ProgramSpec& program, const ManPageInfo& info);

// `text` as roff prints it, for one text line: backslashes, hyphens, quotes and characters
// outside ASCII escaped, and `code` spans set in bold. A line that would start with a control
// character ('.' or '\'') gets a zero-width guard in front.
std::string roff_text(std::string_view text);

}  // namespace tessly::app
