// A minimal coroutine task: one simulated call (or background job) is a coroutine that writes
// its log lines and suspends while simulated time passes. Tasks can await sub-tasks; a
// sub-task's end resumes its parent directly (symmetric transfer).
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace loggen {

class Task {
  public:
    struct promise_type {
        std::coroutine_handle<> continuation;

        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct Resumer {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(
                    std::coroutine_handle<promise_type> h) noexcept {
                    auto next = h.promise().continuation;
                    return next ? next : std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return Resumer{};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_) handle_.destroy();
    }

    std::coroutine_handle<promise_type> handle() const { return handle_; }
    bool done() const { return !handle_ || handle_.done(); }

    // Awaiting a task starts it and resumes the awaiting coroutine when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
        handle_.promise().continuation = parent;
        return handle_;
    }
    void await_resume() noexcept {}

  private:
    std::coroutine_handle<promise_type> handle_;
};

}  // namespace loggen
