#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/entry/attached_block.h"
#include "core/entry/attached_lines.h"
#include "core/entry/entry_warning.h"
#include "core/level.h"
#include "core/line.h"
#include "core/message/message_kind.h"
#include "core/text/enum_names.h"

namespace tessly::core {

// One FreeSWITCH log record: a primary line with the lines attached to it, classified, with
// its attached block and whatever went wrong while it was put together. Owns all its texts.
struct LogEntry {
    // Number of the primary line, counting physical lines from 1 across the whole source.
    std::uint64_t line_number = 0;
    LineKind kind = LineKind::Plain;
    std::optional<std::string> uuid;
    // The primary line's timestamp, or the last one seen earlier in the same file; empty if
    // there was none yet.
    std::string timestamp;
    std::optional<std::string> cpu_idle;
    std::optional<Level> level;
    std::optional<std::string> source;
    std::string message;
    // The attached lines in full, as read (prefix included, line end removed), up to what one
    // entry keeps (`AttachedLimit`); the rest are counted in `attached.more()`.
    AttachedLines attached;
    // Which terms of the stream's probe (`EntryStream::set_probe`) the attached lines past the
    // limit hold.
    std::uint32_t more_attached_terms = 0;
    std::optional<AttachedBlock> block;
    MessageKind classification;
    std::vector<EntryWarning> warnings;
    // Lines that mod_logfile's write buffer truncated: no index for the primary line, or the
    // index of an attached line.
    std::vector<std::optional<std::uint32_t>> cut_lines;
    bool operator==(const LogEntry&) const = default;
};

// Why a line could not be put into an entry the normal way.
enum class UnclassifiedKind : std::uint8_t {
    OrphanContinuation,  // a continuation line with no entry open to attach it to
};

inline constexpr auto kUnclassifiedKindNames = enum_names<UnclassifiedKind>({
    {UnclassifiedKind::OrphanContinuation, "OrphanContinuation"},
});

// "OrphanContinuation".
constexpr std::string_view unclassified_kind_name(UnclassifiedKind kind) {
    return kUnclassifiedKindNames.name(kind);
}

struct UnclassifiedLine {
    std::uint64_t line_number = 0;
    std::string text;
    UnclassifiedKind kind = UnclassifiedKind::OrphanContinuation;
    bool operator==(const UnclassifiedLine&) const = default;
};

}  // namespace tessly::core
