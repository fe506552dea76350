#pragma once

// Helpers shared by the tests that compare a file scanned in two parts with one scan over it:
// a generated log, the whole file's bytes, one scan's source, and the text of diagnostics.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/diagnostics.h"
#include "app/files/byte_reader.h"
#include "app/files/file_lines.h"
#include "app/query/scan.h"

namespace tessly::test {

// A log made by the generator: `options` as on its command line.
inline void generate_log(const std::filesystem::path& path, const std::string& options) {
    const std::string cmd =
        std::string(TESSLY_LOGGEN) + " --out " + path.string() + " " + options + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
}

inline std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    return whole.str();
}

// The whole file as the one source of a scan, lines longer than `longest_line` in pieces.
inline app::ScanSource whole_file(const std::filesystem::path& path, std::size_t longest_line) {
    std::string error;
    const int fd = app::open_file(path, error);
    EXPECT_GE(fd, 0) << error;
    return {path.string(),
            std::make_unique<app::FileLines>(
                std::make_unique<app::ByteReader>(std::make_unique<app::FdInput>(fd, true),
                                                  app::ByteReader::kDefaultBuffer, longest_line),
                path.string())};
}

inline std::vector<std::string> payloads(const std::vector<app::DeferredDiagnostic>& logged) {
    std::vector<std::string> out;
    for (const auto& d : logged) out.emplace_back(d.record.payload.data(), d.record.payload.size());
    return out;
}

}  // namespace tessly::test
