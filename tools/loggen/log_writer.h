// Formats FreeSWITCH log lines into one big buffer and hands full buffers to a Sink.
//
// The shapes are those mod_logfile writes: a session line "UUID timestamp [cpu%] [LEVEL]
// file.c:line message", a system line without the UUID, a UUID-prefixed continuation line
// (multi-line records and dialplan EXECUTE lines) and a plain continuation line. Like
// mod_logfile, every UUID-prefixed line goes through a 2048-byte buffer: a line that does not
// fit loses its tail and its line feed, so the next record is glued onto it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "civil_time.h"
#include "sink.h"

namespace loggen {

enum class Level { Debug, Info, Notice, Warning, Err, Crit, Alert, Console };

struct Uuid {
    char text[36];
    std::string_view view() const { return {text, sizeof text}; }
};

// Text that carries invalid UTF-8 on purpose (a Latin-1 caller name); lines holding it are
// counted so the manifest can report them.
struct Tainted {
    std::string_view text;
};

// mod_logfile's write buffer: a UUID-prefixed line keeps at most this many bytes minus one.
inline constexpr std::size_t kWriteBuffer = 2048;

class LogWriter {
  public:
    LogWriter();

    // Switches output to another sink after flushing what is buffered; nullptr detaches.
    void set_sink(Sink* sink);
    void flush();

    void set_time(Micros t) { now_ = t; }
    Micros now() const { return now_; }
    // What the written clock is off the simulated time (negative after steps back).
    void set_clock_offset(Micros offset) { clock_offset_ = offset; }

    // The CPU-idle column: on or off, and its current value.
    void set_cpu_column(bool on) { cpu_column_ = on; }
    bool cpu_column() const { return cpu_column_; }
    void set_cpu_idle(unsigned hundredths);

    template <class... P>
    void full(const Uuid& uuid, Level level, std::string_view source, const P&... parts) {
        begin_line();
        char* start = p_;
        put(uuid.view());
        put(' ');
        head(level, source);
        (put(parts), ...);
        end_prefixed(start);
    }

    template <class... P>
    void sys(Level level, std::string_view source, const P&... parts) {
        begin_line();
        head(level, source);
        (put(parts), ...);
        end_line();
    }

    template <class... P>
    void pre(const Uuid& uuid, const P&... parts) {
        begin_line();
        char* start = p_;
        put(uuid.view());
        put(' ');
        (put(parts), ...);
        end_prefixed(start);
    }

    template <class... P>
    void plain(const P&... parts) {
        begin_line();
        (put(parts), ...);
        end_line();
    }

    // Writes a line and keeps only its first keep bytes, without a line feed: the last line of
    // an active log that FreeSWITCH was writing when the file was copied.
    template <class... P>
    void truncated_sys(std::size_t keep, Level level, std::string_view source, const P&... parts) {
        begin_line();
        char* start = p_;
        head(level, source);
        (put(parts), ...);
        if (static_cast<std::size_t>(p_ - start) > keep) p_ = start + keep;
        line_bad_ = false;
    }

    // Bytes given to the current sink (buffered ones included), and in total.
    std::uint64_t file_bytes() const { return file_flushed_ + buffered(); }
    std::uint64_t total_bytes() const { return total_flushed_ + buffered(); }
    std::uint64_t file_lines() const { return file_lines_; }
    void reset_file_counters();

    bool ends_with_newline() const;

    std::uint64_t cut_lines = 0;
    std::uint64_t bad_utf8_lines = 0;

  private:
    std::uint64_t buffered() const { return static_cast<std::uint64_t>(p_ - buf_.get()); }

    void begin_line() {
        if (static_cast<std::size_t>(end_ - p_) < kLineReserve) flush();
    }
    void end_line() {
        *p_++ = '\n';
        ++file_lines_;
        if (line_bad_) {
            ++bad_utf8_lines;
            line_bad_ = false;
        }
    }
    void end_prefixed(char* start) {
        end_line();
        if (static_cast<std::size_t>(p_ - start) >= kWriteBuffer) {
            p_ = start + (kWriteBuffer - 1);
            --file_lines_;
            ++cut_lines;
        }
    }
    void head(Level level, std::string_view source);

    void put(std::string_view s) {
        __builtin_memcpy(p_, s.data(), s.size());
        p_ += s.size();
    }
    void put(const char* s) { put(std::string_view(s)); }
    void put(const std::string& s) { put(std::string_view(s)); }
    void put(char c) { *p_++ = c; }
    void put(const Uuid& u) { put(u.view()); }
    void put(const Tainted& t) {
        put(t.text);
        for (char c : t.text)
            if (static_cast<unsigned char>(c) >= 0x80) line_bad_ = true;
    }
    template <class T>
    requires std::is_integral_v<T> &&
        (!std::is_same_v<T, char>)&&(!std::is_same_v<T, bool>)void put(T value) {
        std::uint64_t v;
        if constexpr (std::is_signed_v<T>) {
            if (value < 0) {
                *p_++ = '-';
                v = static_cast<std::uint64_t>(-(static_cast<std::int64_t>(value)));
            } else {
                v = static_cast<std::uint64_t>(value);
            }
        } else {
            v = value;
        }
        char tmp[20];
        int n = 0;
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n > 0) *p_++ = tmp[--n];
    }

    static constexpr std::size_t kBufferSize = 4u << 20;
    static constexpr std::size_t kLineReserve = 64u << 10;  // longer than any generated line

    std::unique_ptr<char[]> buf_;
    char* p_;
    char* end_;
    Sink* sink_ = nullptr;
    Micros now_ = 0;
    Micros clock_offset_ = 0;
    TimestampCache stamps_;
    bool cpu_column_ = true;
    char cpu_text_[8] = "100.00%";
    std::size_t cpu_len_ = 7;
    bool line_bad_ = false;
    bool tail_newline_ = true;
    std::uint64_t file_flushed_ = 0;
    std::uint64_t total_flushed_ = 0;
    std::uint64_t file_lines_ = 0;
};

}  // namespace loggen
