#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessly::app {

// Writes one JSON value into a string, keeping track of the commas: objects and arrays are
// opened and closed, members named with `key`. No white space, so a whole object is one line
// (JSON Lines). Strings go through `core::append_json_string`, which makes any bytes valid JSON.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);

    JsonWriter& string(std::string_view text);
    JsonWriter& number(std::uint64_t n);
    JsonWriter& number(double x);  // with up to 3 decimals
    JsonWriter& boolean(bool b);
    JsonWriter& null();

    // A member: `key` then the value. The optional forms write null when absent.
    JsonWriter& member(std::string_view name, std::string_view text) {
        return key(name).string(text);
    }
    JsonWriter& member(std::string_view name, const char* text) { return key(name).string(text); }
    JsonWriter& member(std::string_view name, std::uint64_t n) { return key(name).number(n); }
    JsonWriter& member(std::string_view name, bool b) { return key(name).boolean(b); }
    JsonWriter& member(std::string_view name, const std::string& text) {
        return key(name).string(text);
    }
    JsonWriter& member_or_null(std::string_view name, const std::optional<std::string>& text) {
        key(name);
        return text ? string(*text) : null();
    }
    // Only when present.
    JsonWriter& member_if(std::string_view name, const std::optional<std::string>& text) {
        return text ? member(name, *text) : *this;
    }
    template <typename Int>
    JsonWriter& member_if(std::string_view name, const std::optional<Int>& n) {
        return n ? member(name, static_cast<std::uint64_t>(*n)) : *this;
    }

  private:
    void separate();
    void open();
    void close();

    std::string& out_;
    // Per open object or array, one bit: whether it has a member or element yet. Objects nest a
    // few levels deep; no allocation per value.
    std::uint64_t nonempty_ = 0;
    unsigned depth_ = 0;
    bool after_key_ = false;
};

}  // namespace tessly::app
