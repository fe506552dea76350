// Where generated log bytes end up: a plain file (or standard output) or an xz-compressed file.
#pragma once

#include <lzma.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace loggen {

class Sink {
  public:
    virtual ~Sink() = default;
    // Both throw std::runtime_error naming the file on a write failure.
    virtual void write(const char* data, std::size_t size) = 0;
    virtual void close() = 0;
};

// Opens path for writing (truncating it, or appending when append is set); "-" is standard
// output. Throws std::runtime_error when the file cannot be opened.
std::unique_ptr<Sink> open_plain(const std::string& path, bool append = false);

// Opens path for writing an xz stream of what is written (liblzma, CRC64 check).
std::unique_ptr<Sink> open_xz(const std::string& path);

}  // namespace loggen
