/*
 * Builds compact JSON text in a string the caller owns. Every value first calls `separate`, which
 * writes a comma only when the enclosing container already holds something. Opening and closing a
 * container pushes and pops one bit of `nonempty_`. A key sets `after_key_`, so the value that
 * follows it gets no comma.
 */
#include "app/output/json_writer.h"

#include <fmt/format.h>

#include <cassert>
#include <cmath>

#include "core/text/json_text.h"

namespace tessly::app {

// The value after a key belongs to that member, so it takes no comma. At depth 0 a top-level value
// never gets one either.
void JsonWriter::separate() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ > 0) {
        // Bit 0 flags the innermost container. For example, writing [1,2]: the first element finds
        // the bit clear and sets it, and the second finds it set and writes ','.
        if (nonempty_ & 1) out_ += ',';
        nonempty_ |= 1;
    }
}

void JsonWriter::open() {
    // Each open level takes one bit of the 64-bit `nonempty_`, so nesting is limited to 64 levels.
    assert(depth_ < 64);
    // The shift pushes a clear bit for the new container; `close` shifts back, which restores the
    // parent's flag.
    nonempty_ <<= 1;
    ++depth_;
}

void JsonWriter::close() {
    nonempty_ >>= 1;
    --depth_;
}

JsonWriter& JsonWriter::begin_object() {
    separate();
    out_ += '{';
    open();
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    out_ += '}';
    close();
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    separate();
    out_ += '[';
    open();
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    out_ += ']';
    close();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    core::append_json_string(out_, name);
    out_ += ':';
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    separate();
    core::append_json_string(out_, text);
    return *this;
}

JsonWriter& JsonWriter::number(std::uint64_t n) {
    separate();
    fmt::format_to(std::back_inserter(out_), "{}", n);
    return *this;
}

JsonWriter& JsonWriter::number(double x) {
    separate();
    if (!std::isfinite(x)) {
        out_ += "null";  // JSON has no NaN or infinity
        return *this;
    }
    // For example, 2.5 formats as "2.500" and trims to "2.5", and 3.0 becomes "3.000" and then
    // "3", because a trailing '.' is dropped too.
    std::string text = fmt::format("{:.3f}", x);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    out_ += text;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

}  // namespace tessly::app
