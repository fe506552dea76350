#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace tessly::core {

// An optional value kept on the heap: one pointer while it is empty. For the parts of a session
// that most sessions never get (codecs, conference membership), so that a session without them
// does not carry their room. Copies are deep: a copy never shares or changes the original's
// value, which is what the tracker's copy on write relies on.
template <typename T>
class HeapOptional {
  public:
    HeapOptional() = default;
    HeapOptional(std::nullopt_t) {}
    HeapOptional(const T& value) : value_(std::make_unique<T>(value)) {}
    HeapOptional(T&& value) : value_(std::make_unique<T>(std::move(value))) {}
    HeapOptional(const HeapOptional& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }
    HeapOptional& operator=(const T& value) {
        if (value_)
            *value_ = value;
        else
            value_ = std::make_unique<T>(value);
        return *this;
    }
    HeapOptional& operator=(T&& value) {
        if (value_)
            *value_ = std::move(value);
        else
            value_ = std::make_unique<T>(std::move(value));
        return *this;
    }

    template <typename... Args>
    T& emplace(Args&&... args) {
        value_ = std::make_unique<T>(std::forward<Args>(args)...);
        return *value_;
    }
    void reset() { value_.reset(); }

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
        return *a.value_ == *b.value_;
    }
    friend bool operator==(const HeapOptional& a, std::nullopt_t) { return !a.value_; }

  private:
    std::unique_ptr<T> value_;
};

}  // namespace tessly::core
