#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace tessly::app {

// An unbounded first-in first-out channel between two threads: one Sender,
// one Receiver. Neither side ever waits for the other: the receiver takes
// what is there without blocking, so a mutex held for a push or a swap is
// the only thing the two threads share. Each end notices when the other end
// is gone: a send then fails, and the receiver reports the channel closed.
template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::deque<T> items;
        bool sender_alive = true;
        bool receiver_alive = true;
    };

  public:
    class Sender {
      public:
        Sender() = default;
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept {
            if (this != &other) {
                close();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Sender() { close(); }

        // False when the receiver is gone (or this end is empty); the item is dropped.
        bool send(T item) {
            if (!state_) return false;
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            state_->items.push_back(std::move(item));
            return true;
        }
        explicit operator bool() const { return state_ != nullptr; }

      private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void close() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->sender_alive = false;
        }
        std::shared_ptr<State> state_;
    };

    class Receiver {
      public:
        Receiver() = default;
        Receiver(Receiver&&) noexcept = default;
        Receiver& operator=(Receiver&& other) noexcept {
            if (this != &other) {
                close();
                state_ = std::move(other.state_);
            }
            return *this;
        }
        ~Receiver() { close(); }

        // Hands every waiting item to `take`, in order, without waiting for more. The
        // items are taken out under the lock in one swap; `take` runs without it.
        template <class Take>
        void drain_each(Take take) {
            if (!state_) return;
            std::deque<T> taken;
            {
                std::lock_guard lock(state_->mutex);
                taken.swap(state_->items);
            }
            for (T& item : taken) take(std::move(item));
        }
        // Appends every waiting item to `out`, in order.
        void drain(std::vector<T>& out) {
            drain_each([&](T&& item) { out.push_back(std::move(item)); });
        }
        // True once the sender is gone and nothing is left to take.
        bool closed() const {
            if (!state_) return true;
            std::lock_guard lock(state_->mutex);
            return !state_->sender_alive && state_->items.empty();
        }

      private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        void close() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            state_->items.clear();
        }
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace tessly::app
