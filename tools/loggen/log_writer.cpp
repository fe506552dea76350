/*
 * Holds the out-of-line parts of `LogWriter`: handing the 4 MiB buffer to the sink, per-file
 * counters, the CPU-idle text and the line head. The header's templates write straight into the
 * buffer after `begin_line` has left 64 KiB free, so `head` and `put` never check bounds.
 */
#include "log_writer.h"

#include <cstdio>

namespace loggen {
namespace {

constexpr std::string_view kLevelColumns[] = {
    "[DEBUG] ", "[INFO] ", "[NOTICE] ", "[WARNING] ", "[ERR] ", "[CRIT] ", "[ALERT] ", "[CONSOLE] ",
};

}  // namespace

LogWriter::LogWriter()
    : buf_(new char[kBufferSize]), p_(buf_.get()), end_(buf_.get() + kBufferSize) {}

void LogWriter::set_sink(Sink* sink) {
    flush();
    sink_ = sink;
}

void LogWriter::flush() {
    const std::uint64_t n = buffered();
    if (n == 0) return;
    // Records whether the last flushed byte was a line feed, so `ends_with_newline` can still
    // answer once the buffer is empty.
    tail_newline_ = p_[-1] == '\n';
    if (sink_ != nullptr) sink_->write(buf_.get(), n);
    file_flushed_ += n;
    total_flushed_ += n;
    p_ = buf_.get();
}

void LogWriter::reset_file_counters() {
    file_flushed_ = 0;
    file_lines_ = 0;
    // Bytes still buffered belong to the next file once the sink changes; callers flush first.
}

bool LogWriter::ends_with_newline() const {
    return p_ == buf_.get() ? tail_newline_ : p_[-1] == '\n';
}

void LogWriter::set_cpu_idle(unsigned hundredths) {
    if (hundredths > 10000) hundredths = 10000;
    // For example, 9817 gives "98.17%". The largest value, 10000, gives "100.00%", whose 7 bytes
    // plus terminator fill `cpu_text_`.
    cpu_len_ = static_cast<std::size_t>(std::snprintf(cpu_text_, sizeof cpu_text_, "%u.%02u%%",
                                                      hundredths / 100, hundredths % 100));
}

void LogWriter::head(Level level, std::string_view source) {
    // The written time is the simulated time plus the clock offset, so steps back show in the text
    // without changing the call order. The cached timestamp writer fills exactly 26 bytes.
    stamps_.write(now_ + clock_offset_, p_);
    p_ += 26;
    *p_++ = ' ';
    if (cpu_column_) {
        put(std::string_view(cpu_text_, cpu_len_));
        *p_++ = ' ';
    }
    put(kLevelColumns[static_cast<int>(level)]);
    put(source);
    *p_++ = ' ';
}

}  // namespace loggen
