#pragma once

#include <memory>
#include <string>
#include <utility>

namespace tessly::app {

// The outcome of opening something: the object, or the text of the error
// that prevented it (for example the operating system's "No such file or
// directory").
template <class T>
struct Opened {
    std::unique_ptr<T> value;  // null on failure
    std::string error;         // set on failure

    static Opened ok(std::unique_ptr<T> v) { return Opened{std::move(v), {}}; }
    static Opened fail(std::string e) { return Opened{nullptr, std::move(e)}; }
    explicit operator bool() const { return value != nullptr; }
};

}  // namespace tessly::app
