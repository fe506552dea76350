#pragma once

// Helpers shared by the tests of the log sources: a scratch directory,
// file writing, xz, gzip and zstd compression, draining a source, and capturing the
// diagnostics of the "tessly::files" target.

#include <lzma.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <stdlib.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/diagnostics.h"
#include "app/files/log_source.h"

namespace tessly::test {

namespace fs = std::filesystem;

class ScratchDir {
  public:
    ScratchDir() {
        std::string templ = (fs::temp_directory_path() / "tessly-files-XXXXXX").string();
        if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path operator/(std::string_view name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void append_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One complete xz stream holding `bytes`.
inline std::string xz_compress(std::string_view bytes) {
    std::string out(lzma_stream_buffer_bound(bytes.size()), '\0');
    std::size_t pos = 0;
    const lzma_ret ret = lzma_easy_buffer_encode(
        1, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()),
        bytes.size(), reinterpret_cast<std::uint8_t*>(out.data()), &pos, out.size());
    if (ret != LZMA_OK) throw std::runtime_error("xz encode failed");
    out.resize(pos);
    return out;
}

// One complete gzip member holding `bytes`.
inline std::string gzip_compress(std::string_view bytes) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int ret = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (ret != Z_STREAM_END) throw std::runtime_error("gzip encode failed");
    return out;
}

// One complete zstd frame holding `bytes`.
inline std::string zstd_compress(std::string_view bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
    if (ZSTD_isError(n)) throw std::runtime_error("zstd encode failed");
    out.resize(n);
    return out;
}

// Pulls lines until the end, or until the first Idle when `stop_at_idle`.
inline std::vector<std::string> drain(app::LogSource& source, bool stop_at_idle = false) {
    std::vector<std::string> lines;
    for (;;) {
        const app::Pulled pulled = source.pull();
        if (pulled.status == app::PullStatus::End) break;
        if (pulled.status == app::PullStatus::Idle) {
            if (stop_at_idle) break;
            continue;
        }
        lines.emplace_back(pulled.line);
    }
    return lines;
}

// Records what the "tessly::files" logger writes while it lives, instead
// of writing it to standard error.
class LogCapture {
  public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4096)) {
        logger_ = app::logger("tessly::files");
        saved_ = logger_->sinks();
        logger_->sinks().assign(1, sink_);
    }
    ~LogCapture() { logger_->sinks() = saved_; }
    // "warning: text" / "error: text" lines, in order.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        for (const auto& msg : sink_->last_raw()) {
            const auto level = spdlog::level::to_string_view(msg.level);
            out.push_back(std::string(level.data(), level.size()) + ": " +
                          std::string(msg.payload.data(), msg.payload.size()));
        }
        return out;
    }

  private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> logger_;
    std::vector<spdlog::sink_ptr> saved_;
};

}  // namespace tessly::test
