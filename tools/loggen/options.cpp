/*
 * Turns loggen's command line into an Options value, starting from the struct's defaults and
 * overwriting one field for each recognised flag. Numbers are parsed strictly: the whole argument
 * must parse, sizes may carry a K, M or G suffix, and each numeric option is range-checked. Every
 * failure returns an empty optional and puts the message in error. --help also returns an empty
 * optional but clears error, and main tells the two cases apart by that string. Once every
 * argument is read, exactly one of --out and --dir must have been given.
 */
#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace loggen {

// Printed for --help, and after the message of any usage error.
const char* const kUsage =
    "usage: loggen (--out FILE | --dir DIR) [options]\n"
    "Writes realistic, deterministic FreeSWITCH log text.\n"
    "\n"
    "  --out FILE          write one log file (- for standard output)\n"
    "  --dir DIR           write a rotated log directory: freeswitch.log and\n"
    "                      freeswitch.log.YYYY-MM-DD-hh-mm-ss files, the older half as .xz\n"
    "  --files N           number of files with --dir (default 10)\n"
    "  --size SIZE         total uncompressed size, e.g. 800K, 64M, 1G (default 16M)\n"
    "  --seed N            random seed (default 1); the same seed gives the same bytes\n"
    "  --start TIME        first timestamp, \"YYYY-MM-DD hh:mm:ss\" (default 2024-03-05 08:00:00)\n"
    "  --cps RATE          new calls per second (default 0.5)\n"
    "  --follow            keep appending to the log in real time (to freeswitch.log with --dir)\n"
    "  --duration SECONDS  stop --follow after this long (default: until interrupted)\n"
    "  --manifest FILE     write the generated calls and files as facts, one per line\n"
    "  --cut-rate P        share of calls with a line longer than mod_logfile's 2048-byte\n"
    "                      buffer, glued to the next record (default 0.02)\n"
    "  --bad-utf8-rate P   share of calls whose caller name is not UTF-8 (default 0.02)\n"
    "  --clock-steps SECONDS\n"
    "                      every SECONDS of log time the written clock steps back by a random\n"
    "                      1 s to half of SECONDS, at most 10 minutes (as NTP corrects a\n"
    "                      clock that ran fast); default none\n"
    "  --no-truncate       end the active log with a complete line\n"
    "  --no-cpu-idle       leave out the CPU-idle column\n"
    "  --help              show this text\n";

namespace {

// from_chars accepts only decimal digits, with no sign or spaces, and reports an error on
// overflow.
bool parse_u64(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Requiring ptr at the end rejects trailing text: "12x" parses 12 but fails here.
    return ec == std::errc() && ptr == s.data() + s.size();
}

// strtod stops at the longest valid prefix, so the end comparison rejects trailing text. NaN and
// infinity get through this function, but the callers' checks (d >= 0 and the upper bounds) then
// reject them.
bool parse_double(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

}  // namespace

// The suffix letter, upper or lower case, multiplies by 2^10, 2^20 or 2^30. Without a suffix the
// text is a plain byte count.
std::optional<std::uint64_t> parse_size(const std::string& text) {
    std::string_view s = text;
    std::uint64_t unit = 1;
    if (!s.empty()) {
        switch (s.back()) {
            case 'K':
            case 'k':
                unit = 1ULL << 10;
                break;
            case 'M':
            case 'm':
                unit = 1ULL << 20;
                break;
            case 'G':
            case 'g':
                unit = 1ULL << 30;
                break;
            default:
                break;
        }
        // The last character is removed only when it was a recognised suffix: "64M" parses "64",
        // while "64" parses whole. A lone "K" leaves an empty string, which parse_u64 rejects.
        if (unit != 1) s.remove_suffix(1);
    }
    std::uint64_t n = 0;
    // Zero and anything above 2^44 bytes are rejected. The limit is divided by the unit instead of
    // multiplying n, so the check itself cannot overflow. Example: "16385G" fails because 2^44 /
    // 2^30 is 16384.
    if (!parse_u64(s, n) || n == 0 || n > (1ULL << 44) / unit) return std::nullopt;
    return n * unit;
}

std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
    Options o;
    // The default start is parsed from the same text format that --start accepts. The dereference
    // relies on this literal parsing.
    o.start = *parse_civil("2024-03-05 08:00:00");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argv entry as the option's value and moves i past it. At the end of argv
        // it sets the error and returns false instead.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        // --help returns at once, and any later arguments are not examined.
        if (arg == "--help" || arg == "-h") {
            error.clear();
            return std::nullopt;
        } else if (arg == "--follow") {
            o.follow = true;
        } else if (arg == "--no-truncate") {
            o.truncate_last = false;
        } else if (arg == "--no-cpu-idle") {
            o.cpu_idle = false;
        } else if (arg == "--out") {
            if (!value(o.out)) return std::nullopt;
        } else if (arg == "--dir") {
            if (!value(o.dir)) return std::nullopt;
        } else if (arg == "--manifest") {
            if (!value(o.manifest)) return std::nullopt;
        } else if (arg == "--files") {
            std::uint64_t n = 0;
            if (!value(v)) return std::nullopt;
            // --files must lie in 1..10000 before it is narrowed to 32 bits.
            if (!parse_u64(v, n) || n < 1 || n > 10000) {
                error = "invalid --files value: " + v + " (expected 1 to 10000)";
                return std::nullopt;
            }
            o.files = static_cast<std::uint32_t>(n);
        } else if (arg == "--size") {
            if (!value(v)) return std::nullopt;
            auto n = parse_size(v);
            if (!n) {
                error = "invalid --size value: " + v + " (expected a number with K, M or G)";
                return std::nullopt;
            }
            o.size = *n;
        } else if (arg == "--seed") {
            if (!value(v)) return std::nullopt;
            // --seed accepts the full unsigned 64-bit range, including zero.
            if (!parse_u64(v, o.seed)) {
                error = "invalid --seed value: " + v;
                return std::nullopt;
            }
        } else if (arg == "--start") {
            if (!value(v)) return std::nullopt;
            auto t = parse_civil(v);
            if (!t) {
                error = "invalid --start value: " + v + " (expected YYYY-MM-DD hh:mm:ss)";
                return std::nullopt;
            }
            o.start = *t;
        } else if (arg == "--cps" || arg == "--duration" || arg == "--cut-rate" ||
                   arg == "--bad-utf8-rate" || arg == "--clock-steps") {
            if (!value(v)) return std::nullopt;
            double d = 0;
            // The two rates are shares and must lie in [0, 1]. --cps, --duration and --clock-steps
            // may go up to 1e6, and --cps must also be above zero. Examples: --cut-rate 1.5 fails,
            // while --duration 0 passes and means until interrupted.
            const bool rate = arg == "--cut-rate" || arg == "--bad-utf8-rate";
            const bool ok = parse_double(v, d) && d >= 0 && (rate ? d <= 1 : d <= 1e6) &&
                            (arg != "--cps" || d > 0);
            if (!ok) {
                error = "invalid " + arg + " value: " + v;
                return std::nullopt;
            }
            if (arg == "--cps")
                o.cps = d;
            else if (arg == "--duration")
                o.duration = d;
            else if (arg == "--clock-steps")
                o.clock_steps = d;
            else if (arg == "--cut-rate")
                o.cut_rate = d;
            else
                o.bad_utf8_rate = d;
        } else {
            error = "unknown argument: " + arg;
            return std::nullopt;
        }
    }
    // Fails when both are empty or both are set, because the single-file and directory layouts
    // exclude each other and one of them is required.
    if (o.out.empty() == o.dir.empty()) {
        error = "give exactly one of --out FILE and --dir DIR";
        return std::nullopt;
    }
    return o;
}

}  // namespace loggen
