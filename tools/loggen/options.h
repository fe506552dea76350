// Command-line options of loggen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "civil_time.h"

namespace loggen {

struct Options {
    std::string out;                 // --out FILE ("-" is standard output)
    std::string dir;                 // --dir DIR
    std::uint32_t files = 10;        // --files N (with --dir)
    std::uint64_t size = 16u << 20;  // --size, total uncompressed bytes
    std::uint64_t seed = 1;
    Micros start = 0;             // --start, the first timestamp
    double cps = 0.5;             // --cps, new calls per second
    bool follow = false;          // --follow
    double duration = 0;          // --duration seconds for --follow, 0 = until interrupted
    double clock_steps = 0;       // --clock-steps seconds between steps back, 0 = none
    std::string manifest;         // --manifest FILE
    double cut_rate = 0.02;       // --cut-rate: share of calls with a record over the write buffer
    double bad_utf8_rate = 0.02;  // --bad-utf8-rate: share of calls with a Latin-1 caller name
    bool truncate_last = true;    // cleared by --no-truncate
    bool cpu_idle = true;         // cleared by --no-cpu-idle
};

// Parses argv. On a usage error it returns nothing and sets error to the message; on --help it
// returns nothing with an empty error.
std::optional<Options> parse_options(int argc, char** argv, std::string& error);

std::optional<std::uint64_t> parse_size(const std::string& text);

extern const char* const kUsage;

}  // namespace loggen
