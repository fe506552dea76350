#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessly::core {

// A key of the session tracker's maps: a channel UUID, channel name or dial target. Up to 39
// bytes (a FreeSWITCH UUID is 36, most channel names fit) are kept in place, so that the map
// entry holds the key whole: a probe reads no other memory and the key costs no separate
// allocation. A longer text is kept on the heap.
class SessionKey {
  public:
    explicit SessionKey(std::string_view text) { assign(text); }
    SessionKey(const SessionKey& other) { assign(other.text()); }
    SessionKey& operator=(const SessionKey& other) {
        if (this != &other) {
            release();
            assign(other.text());
        }
        return *this;
    }
    ~SessionKey() { release(); }

    // Whether the key is `text`: a UUID is compared in place, at its known length.
    bool equals(std::string_view text) const {
        const auto size = static_cast<std::uint8_t>(bytes_[kInPlace]);
        if (size == kOnHeap) return this->text() == text;
        if (size != text.size()) return false;
        if (size == kUuidSize) return std::memcmp(bytes_, text.data(), kUuidSize) == 0;
        return std::memcmp(bytes_, text.data(), size) == 0;
    }

    std::string_view text() const {
        const auto size = static_cast<std::uint8_t>(bytes_[kInPlace]);
        if (size != kOnHeap) return {bytes_, size};
        Heap heap;
        std::memcpy(&heap, bytes_, sizeof heap);
        return {heap.data, heap.size};
    }

  private:
    // 39 bytes of text and its size in the last byte; or, for a longer text, where it is on
    // the heap and kOnHeap in the last byte.
    static constexpr std::size_t kInPlace = 39;
    static constexpr std::uint8_t kOnHeap = 0xff;
    static constexpr std::size_t kUuidSize = 36;
    struct Heap {
        char* data;
        std::size_t size;
    };

    void assign(std::string_view text) {
        if (text.size() <= kInPlace) {
            std::memcpy(bytes_, text.data(), text.size());
            bytes_[kInPlace] = static_cast<char>(text.size());
        } else {
            Heap heap{new char[text.size()], text.size()};
            std::memcpy(heap.data, text.data(), text.size());
            std::memcpy(bytes_, &heap, sizeof heap);
            bytes_[kInPlace] = static_cast<char>(kOnHeap);
        }
    }
    void release() {
        if (static_cast<std::uint8_t>(bytes_[kInPlace]) != kOnHeap) return;
        Heap heap;
        std::memcpy(&heap, bytes_, sizeof heap);
        delete[] heap.data;
        bytes_[kInPlace] = 0;
    }

    alignas(8) char bytes_[kInPlace + 1];
};

}  // namespace tessly::core
