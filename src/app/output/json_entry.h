#pragma once

#include <string>
#include <string_view>

#include "core/codec/codec_desc.h"
#include "core/entry/log_entry.h"
#include "core/session/session_state.h"

namespace tessly::app {

class JsonWriter;

// The version of the JSON objects tessly writes, their "v" member. It changes only when a
// member changes its meaning or goes away; new members may appear without it.
constexpr std::uint64_t kJsonVersion = 1;

// What goes into an entry's object besides the entry.
struct JsonEntryOptions {
    std::string_view file;                       // the input's display name; empty: unknown
    std::uint64_t first_line = 1;                // of that input, in the entry's count of lines
    const core::SessionView* session = nullptr;  // written when given
    bool context = false;                        // shown for its place next to a match
};

// Appends one entry as a JSON object on one line, line feed included:
//   {"v":1,"file":...,"line":N,"timestamp":...,"level":...,"uuid":...,"category":...,
//    "message":...,"attached":[...],"block":{...},"warnings":[...],"session":{...},
//    "context":true}
// `attached`, `block`, `warnings`, `session` and `context` only when there is something to say.
void render_json_entry(std::string& out, const core::LogEntry& entry,
                       const JsonEntryOptions& options);

// {"name":"PCMU","payload_type":0,"clock_rate":8000,"ptime":20,"bitrate":64000,"channels":1},
// the numbers the log gave.
void write_codec(JsonWriter& json, const core::CodecDesc& codec);

}  // namespace tessly::app
