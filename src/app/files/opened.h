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
    int errnum = 0;            // the operating system's error number, when it gave one

    static Opened ok(std::unique_ptr<T> v) { return Opened{std::move(v), {}, 0}; }
    static Opened fail(std::string e, int errnum = 0) {
        return Opened{nullptr, std::move(e), errnum};
    }
    explicit operator bool() const { return value != nullptr; }
};

}  // namespace tessly::app
