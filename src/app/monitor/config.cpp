/*
 * Reads the monitor's YAML configuration. find_config picks a path from the caller, the
 * environment or fixed places, load_config reads that file and checks it is UTF-8, and
 * parse_config turns the text into a Config. only_document first walks the event stream to refuse
 * several documents and a stalled parser, then YAML::Load builds the nodes that config_of,
 * monitor_config and tools walk field by field. The reading helpers throw ConfigError with a bare
 * message; parse_config adds the path and turns both it and yaml-cpp exceptions into Error. A
 * mismatch names what was found in core-schema terms, so a quoted "5" is a string and a plain 5 an
 * integer.
 */
#include "app/monitor/config.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string_view>

#include "app/error.h"
#include "core/decode.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

// The reader's complaint about the document; the caller adds the path.
struct ConfigError {
    std::string message;
};

// A variable that is unset and one whose value is not valid UTF-8 both read as absent, so
// find_config goes on to the next candidate.
std::optional<std::string> unicode_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !core::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

// Only stat has to succeed; the file is not opened, so one that exists without read permission is
// still chosen and read_file reports the failure.
bool metadata_readable(const fs::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string kind_of(const YAML::Node& node) {
    switch (node.Type()) {
        case YAML::NodeType::Sequence:
            return "sequence";
        case YAML::NodeType::Map:
            return "mapping";
        case YAML::NodeType::Null:
            return "null";
        default:
            return "scalar";
    }
}

// yaml-cpp gives an untagged plain scalar the tag "?"; a quoted scalar carries another tag, so it
// is never plain and never counts as a number, boolean or null.
bool plain(const YAML::Node& node) {
    return node.Tag() == "?";
}

// Empty text is refused, so a bare "0x", "0o" or "+" is not a number.
bool all_of_digits(std::string_view s, std::string_view digits) {
    return !s.empty() && s.find_first_not_of(digits) == std::string_view::npos;
}

// YAML's core schema: [-+]?[0-9]+, 0x[0-9a-fA-F]+ or 0o[0-7]+.
bool yaml_integer(std::string_view s) {
    // The prefixes are lower case only: "0X1F" fails here and then fails the decimal test too. A
    // sign is only removed for decimals, so "-0x10" is not an integer.
    if (s.starts_with("0x")) return all_of_digits(s.substr(2), "0123456789abcdefABCDEF");
    if (s.starts_with("0o")) return all_of_digits(s.substr(2), "01234567");
    if (s.starts_with('-') || s.starts_with('+')) s.remove_prefix(1);
    return all_of_digits(s, "0123456789");
}

// YAML's core schema: [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, and the
// spellings of infinity and not-a-number.
bool yaml_float(std::string_view s) {
    // The sign applies to the special spellings too, so "-.inf" is a float.
    if (s.starts_with('-') || s.starts_with('+')) s.remove_prefix(1);
    for (std::string_view special : {".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN"})
        if (s == special) return true;
    // The exponent needs at least one digit after its optional sign: "1e" and "1e+" are refused.
    const std::size_t e = s.find_first_of("eE");
    std::string_view mantissa = s.substr(0, e);
    if (e != std::string_view::npos) {
        std::string_view exponent = s.substr(e + 1);
        if (exponent.starts_with('-') || exponent.starts_with('+')) exponent.remove_prefix(1);
        if (!all_of_digits(exponent, "0123456789")) return false;
    }
    // Worked cases: ".5" has an empty whole part and fraction "5" and is accepted; "5." has whole
    // part "5" and is accepted; "." alone is refused; "12" has no dot and is accepted, so integers
    // match too.
    const std::size_t dot = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
    if (!whole.empty() && !all_of_digits(whole, "0123456789")) return false;
    if (!fraction.empty() && !all_of_digits(fraction, "0123456789")) return false;
    return dot == std::string_view::npos ? !whole.empty() : !(whole.empty() && fraction.empty());
}

// What a scalar is under YAML's core schema, for messages: "integer `-5`".
std::string describe_scalar(const YAML::Node& node) {
    const std::string& text = node.Scalar();
    std::string_view kind = "string";
    // Only plain scalars are classified; a quoted one is always reported as a string.
    if (plain(node)) {
        // The integer test must come first, since every decimal integer also passes yaml_float.
        if (yaml_integer(text))
            kind = "integer";
        else if (yaml_float(text))
            kind = "floating point";
        else if (text == "true" || text == "True" || text == "TRUE" || text == "false" ||
                 text == "False" || text == "FALSE")
            kind = "boolean";
    }
    return fmt::format("{} `{}`", kind, core::escape_control_chars(text));
}

std::string describe(const YAML::Node& node) {
    return node.IsScalar() ? describe_scalar(node) : kind_of(node);
}

// Besides nodes that yaml-cpp types as Null, a plain scalar spelled as one of the core schema's
// null words counts. A quoted "null" stays a string.
bool is_null(const YAML::Node& node) {
    if (node.IsNull()) return true;
    if (!node.IsScalar() || !plain(node)) return false;
    const std::string& s = node.Scalar();
    return s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// Always throws. Without the is_null test, a plain scalar `null` would be reported as "string
// `null`" rather than "null".
[[noreturn]] void mismatch(std::string_view expected, const YAML::Node& found) {
    throw ConfigError{"type mismatch: expected " + std::string(expected) + ", found " +
                      (is_null(found) ? std::string("null") : describe(found))};
}

// A whole number of 0 or more: decimal, hexadecimal (0x), octal (0o), or a
// float without a fractional part (30.0, 3e1).
std::uint64_t unsigned_integer(const YAML::Node& node) {
    // Nulls, non-scalars and quoted scalars are refused before any parsing, so a quoted "30" is a
    // mismatch naming string `30`.
    if (!node.IsScalar() || !plain(node) || is_null(node)) mismatch("unsigned integer", node);
    const std::string& text = node.Scalar();
    std::string_view digits = text;
    // Only "+" is removed. For "-5", from_chars consumes nothing, and the float path then refuses
    // d < 0, so the message reads "integer `-5`".
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int base = 10;
    // The prefix is looked for after the sign, so "+0x1F" gives 31.
    if (digits.starts_with("0x")) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.starts_with("0o")) {
        base = 8;
        digits.remove_prefix(2);
    }
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The whole remaining text must be digits of the base. "18446744073709551616" is all digits
    // but overflows, so it gets the out-of-range message. "30.0" stops at the dot and goes on to
    // the float path.
    if (!digits.empty() && end == digits.data() + digits.size()) {
        if (error == std::errc()) return value;
        throw ConfigError{fmt::format(
            "type mismatch: expected unsigned integer, found out-of-range integer `{}`", text)};
    }
    // "30.0" and "3e1" both give 30. "2.5" fails the floor test, "1e20" is at least 2^64 and
    // ".inf" is not finite, so all three end in a mismatch.
    if (yaml_float(text)) {
        char* float_end = nullptr;
        const double d = std::strtod(text.c_str(), &float_end);
        // Below 2^64, so the conversion is exact for every whole number.
        if (float_end == text.c_str() + text.size() && std::isfinite(d) && d >= 0 &&
            d < 18446744073709551616.0 && std::floor(d) == d)
            return static_cast<std::uint64_t>(d);
    }
    mismatch("unsigned integer", node);
}

// Any non-null scalar is taken as written, quoted or plain, so `name: 5` gives "5". An empty value
// or a plain null word is refused.
std::string text_value(const YAML::Node& node) {
    if (!node.IsScalar() || is_null(node)) mismatch("a string", node);
    return node.Scalar();
}

// The keys of a mapping, each once: a repeated key is an error.
template <class Handle>
void for_each_field(const YAML::Node& map, Handle handle) {
    // Each mapping gets its own set of seen keys, so the same key may appear in different records.
    std::set<std::string> seen;
    for (const auto& pair : map) {
        // A key that is a mapping or a sequence is skipped without an error and is not checked for
        // repeats. Keys compare by their text, so `a` and "a" are the same key.
        const std::string key = pair.first.IsScalar() ? pair.first.Scalar() : std::string();
        if (!pair.first.IsScalar()) continue;
        // The first repeat of a key stops the whole walk with an error before its value is
        // handled.
        if (!seen.insert(key).second)
            throw ConfigError{"duplicate field `" + core::escape_control_chars(key) + "`"};
        handle(key, pair.second);
    }
}

// A record: a mapping, or nothing at all (every field takes its default).
bool record(const YAML::Node& node, std::string_view what) {
    // An undefined node (the key is absent) and a null value both leave every field at its
    // default.
    if (!node || is_null(node)) return false;
    // `what` ends up in the message, for example "expected a mapping for `monitor`, found
    // sequence".
    if (!node.IsMap()) mismatch("a mapping for " + std::string(what), node);
    return true;
}

MonitorConfig monitor_config(const YAML::Node& node) {
    MonitorConfig out;
    if (!record(node, "`monitor`")) return out;
    // Unknown keys are ignored and their values are never looked at, so they cannot cause a type
    // error.
    for_each_field(node, [&](const std::string& key, const YAML::Node& value) {
        if (key == "hangup_linger_seconds") out.hangup_linger_seconds = unsigned_integer(value);
    });
    return out;
}

Tool tool(const YAML::Node& node) {
    // Unlike a record, a null tool is not defaulted: an empty list entry fails with "expected a
    // mapping for a tool, found null".
    if (!node.IsMap()) mismatch("a mapping for a tool", node);
    std::optional<std::string> name;
    std::optional<std::string> command;
    for_each_field(node, [&](const std::string& key, const YAML::Node& value) {
        if (key == "name") name = text_value(value);
        if (key == "command") command = text_value(value);
    });
    // `name` is checked before `command`, so a tool that has neither reports the missing name.
    if (!name) throw ConfigError{"missing field: name"};
    if (!command) throw ConfigError{"missing field: command"};
    return {*name, *command};
}

std::vector<Tool> tools(const YAML::Node& node) {
    std::vector<Tool> out;
    if (!node || is_null(node)) return out;
    if (!node.IsSequence()) mismatch("a sequence for `tools`", node);
    // Items are converted in order; the first bad item throws, and no partial list is returned.
    for (const auto& item : node) out.push_back(tool(item));
    return out;
}

Config config_of(const YAML::Node& root) {
    Config out;
    if (!record(root, "the configuration")) return out;
    std::optional<YAML::Node> monitor;
    std::optional<YAML::Node> tool_list;
    // The fields are only collected here and converted after the loop, so a duplicate top-level
    // key is reported before any section is checked, and `monitor` is always converted before
    // `tools`, whatever their order in the file.
    for_each_field(root, [&](const std::string& key, const YAML::Node& value) {
        if (key == "monitor") monitor = value;
        if (key == "tools") tool_list = value;
    });
    if (monitor) out.monitor = monitor_config(*monitor);
    if (tool_list) out.tools = tools(*tool_list);
    return out;
}

// Where each document of a stream starts; the nodes are built afterwards by YAML::Load.
class DocumentStarts final : public YAML::EventHandler {
  public:
    std::vector<YAML::Mark> starts;

    void OnDocumentStart(const YAML::Mark& mark) override { starts.push_back(mark); }
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
    void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
    void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t,
                  const std::string&) override {}
    void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {}
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {}
    void OnMapEnd() override {}
};

// What stopped the parser at `pos`. yaml-cpp counts positions in its own decoded stream, which
// runs longer than the text when bytes that are not UTF-8 were read as Latin-1.
std::string unexpected_at(std::string_view text, int pos) {
    // A position past the end of the text can come from the longer decoded stream, and so can a
    // negative one; both get the generic message.
    if (pos < 0 || static_cast<std::size_t>(pos) >= text.size()) return "unexpected text";
    const auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(pos)]);
    // A byte of 0x80 or above is shown in hex, for example "unexpected byte 0xC3", because it
    // cannot be shown as a character on its own.
    if (byte >= 0x80) return fmt::format("unexpected byte 0x{:02X}", byte);
    return "unexpected `" +
           core::escape_control_chars(text.substr(static_cast<std::size_t>(pos), 1)) + "`";
}

// The one document of `text`, or null for none. yaml-cpp's parser does not move past a ","
// outside any flow collection: it reports an empty document there again and again, so reading
// every document (YAML::LoadAll) never ends and takes all memory. At most three documents are
// looked at, and one that starts where the one before it did is such a stall.
YAML::Node only_document(const std::string& text) {
    std::istringstream stream(text);
    YAML::Parser parser(stream);
    DocumentStarts documents;
    // Each pass parses one more document. The loop ends after three starts or when the stream has
    // no more documents.
    while (documents.starts.size() < 3 && parser.HandleNextDocument(documents)) {
        const std::vector<YAML::Mark>& starts = documents.starts;
        // Two starts in a row at one position mean the parser did not advance. The exception keeps
        // that mark, so parse_config reports a line and column.
        if (starts.size() >= 2 && starts.back().pos == starts[starts.size() - 2].pos) {
            const YAML::Mark& at = starts.back();
            throw YAML::ParserException(at, unexpected_at(text, at.pos));
        }
    }
    // Two or three starts at different positions mean the stream holds several real documents.
    if (documents.starts.size() > 1)
        throw ConfigError{"more than one YAML document; the configuration is one"};
    // With no document, the result is a null node and config_of returns the defaults. Otherwise
    // the text is parsed a second time, by YAML::Load, to build the nodes.
    return documents.starts.empty() ? YAML::Node() : YAML::Load(text);
}

// The whole file into `out`; 0, or the errno of the failure.
int read_file(const fs::path& path, std::string& out) {
    // O_CLOEXEC keeps the descriptor from passing into programs this process starts with exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[16384];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        // A failed read stops the loop and keeps its errno, a return of 0 means end of file, and
        // bytes read before a failure stay in `out`.
        if (n < 0) error = errno;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return error;
}

}  // namespace

std::optional<fs::path> find_config(const std::optional<std::string>& explicit_path) {
    // An empty value counts as unset: `TESSLY_CONFIG=` turns the file off.
    if (explicit_path && !explicit_path->empty()) return fs::path(*explicit_path);
    // The same holds for TESSLY_CONFIG, which is also skipped when it is not valid UTF-8.
    if (auto env = unicode_env("TESSLY_CONFIG"); env && !env->empty()) return fs::path(*env);
    // The XDG, home and system candidates are only returned when stat succeeds, and are tried in
    // that order.
    if (auto xdg = unicode_env("XDG_CONFIG_HOME")) {
        const fs::path candidate = fs::path(*xdg) / "tessly/config.yaml";
        if (metadata_readable(candidate)) return candidate;
    }
    if (auto home = unicode_env("HOME")) {
        const fs::path candidate = fs::path(*home) / ".config/tessly/config.yaml";
        if (metadata_readable(candidate)) return candidate;
    }
    const fs::path system("/etc/tessly/config.yaml");
    if (metadata_readable(system)) return system;
    return std::nullopt;
}

Config parse_config(const std::string& text, const std::string& path) {
    try {
        // Only ConfigError and YAML::Exception are turned into Error here; any other exception
        // passes through unchanged.
        return config_of(only_document(text));
    } catch (const ConfigError& e) {
        throw Error(path + ": " + e.message);
    } catch (const YAML::Exception& e) {
        if (e.mark.is_null()) throw Error(path + ": " + e.msg);
        throw Error(fmt::format("{}: {} at line {}, column {}", path, e.msg, e.mark.line + 1,
                                e.mark.column + 1));
    }
}

Config load_config(const std::optional<std::string>& explicit_path) {
    const std::optional<fs::path> path = find_config(explicit_path);
    // No file found is not an error: the caller gets the defaults.
    if (!path) return Config{};
    std::string content;
    if (const int error = read_file(*path, content))
        throw Error(path->string() + ": " + os_error(error));
    // The UTF-8 check comes after the read and before any YAML parsing, so a file that is not
    // UTF-8 fails with this message rather than a parser message.
    if (!core::is_valid_utf8(content))
        throw Error(path->string() + ": stream did not contain valid UTF-8");
    return parse_config(content, path->string());
}

}  // namespace tessly::app
