#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/files/file_lines.h"
#include "core/decode.h"
#include "files_test_support.h"

namespace {

using tessly::app::open_lines;
using tessly::test::drain;
using tessly::test::LogCapture;
using tessly::test::ScratchDir;
using tessly::test::write_file;
using tessly::test::xz_compress;
using Lines = std::vector<std::string>;

// A log of about 1 MiB with what real files throw at a reader: records cut
// at mod_logfile's 2048-byte buffer with the next record glued on, invalid
// and cut-short UTF-8, multi-byte characters, CRLF SDP lines, blank lines,
// lines far longer than the read buffer, and no line feed at the very end.
std::string messy_log() {
    std::mt19937 rng(4242);
    const char* const pieces[] = {
        "2024-03-05 14:07:09.123456 [DEBUG] sofia.c:7759 State Change CS_NEW -> CS_INIT\n",
        "1a1a7a92-41c3-11ea-8bcf-19b77f1959ca EXECUTE [depth=0] sofia/internal/1000@x set(a=b)\n",
        "a=rtpmap:0 PCMU/8000\r\n",
        "\n",
        "Caller-Caller-ID-Name: [Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x9E]\n",
        "bad byte \xFF here\n",
        "cut short \xE2\x82\n",
        "lone continuation \x80\x80 twice\n",
    };
    std::string text;
    while (text.size() < 1024 * 1024) {
        const unsigned pick = rng() % 10;
        if (pick < 8) {
            text += pieces[pick];
        } else if (pick == 8) {
            // A record cut at 2048 bytes, the next one glued on.
            std::string record =
                "2024-03-05 14:07:09.123456 [DEBUG] switch_channel.c:1 CHANNEL_DATA ";
            while (record.size() < 2047) record += "variable_x: [\xC3\xA9t\xC3\xA9]";
            record.resize(2047);  // may cut a character in two
            text += record + std::string(pieces[0]);
        } else if (rng() % 50 == 0) {
            text += std::string(300 * 1024 + rng() % 1000, 'L') + "\xC3\xA9\n";
        }
    }
    return text + "no line feed at the end";
}

// What `xz -dc` gives, split at line feeds and decoded line by line.
Lines expected_lines(const std::string& text) {
    Lines lines;
    std::string storage;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        const std::size_t stop = lf == std::string::npos ? text.size() : lf + 1;
        lines.emplace_back(
            tessly::core::decode_line(std::string_view(text).substr(start, stop - start), storage)
                .text);
        start = stop;
    }
    return lines;
}

TEST(Roundtrip, PlainAndXzTwinReadBackLineForLine) {
    ScratchDir dir;
    const std::string text = messy_log();
    write_file(dir / "freeswitch.log", text);
    // Two streams, as when rotated pieces are concatenated.
    const std::size_t half = text.size() / 2;
    write_file(dir / "freeswitch.log.2024-03-05-14-07-09.xz",
               xz_compress(text.substr(0, half)) + xz_compress(text.substr(half)));

    std::string decompressed = text;
    const std::string cmd =
        "xz -dc '" + (dir / "freeswitch.log.2024-03-05-14-07-09.xz").string() + "'";
    if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
        decompressed.clear();
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) decompressed.append(buf, n);
        if (::pclose(pipe) != 0) decompressed = text;  // no xz tool: compare with the source
    }
    ASSERT_EQ(decompressed, text);
    const Lines expected = expected_lines(decompressed);

    for (const char* name : {"freeswitch.log", "freeswitch.log.2024-03-05-14-07-09.xz"}) {
        LogCapture log;
        auto opened = open_lines(dir / name);
        ASSERT_TRUE(opened) << opened.error;
        const Lines got = drain(*opened.value);
        ASSERT_EQ(got.size(), expected.size()) << name;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << name << " line " << i;
        // A warning with file and line for each of the first five lines with
        // ill-formed bytes other than a cut by the write buffer, then the
        // count of the rest; no error.
        const std::string path = (dir / name).string();
        Lines warnings;
        std::size_t invalid = 0;
        std::size_t line = 0;
        std::string storage;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t lf = text.find('\n', start);
            const std::size_t stop = lf == std::string::npos ? text.size() : lf + 1;
            const auto d = tessly::core::decode_line(
                std::string_view(text).substr(start, stop - start), storage);
            ++line;
            if (d.decoding.status == tessly::core::LineDecoding::Status::Invalid &&
                ++invalid <= 5) {
                warnings.push_back("warning: " + path + ":" + std::to_string(line) +
                                   ": invalid UTF-8 byte at offset " +
                                   std::to_string(d.decoding.offset) + ", recovered with U+FFFD");
            }
            start = stop;
        }
        ASSERT_GT(invalid, 5u);
        warnings.push_back("warning: " + path + ": " + std::to_string(invalid - 5) +
                           " more lines with invalid UTF-8, recovered with U+FFFD");
        EXPECT_EQ(log.records(), warnings) << name;
    }
}

std::string run_capture(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    status = ::pclose(pipe);
    return out;
}

// A generated log with cut records and Latin-1 caller names, and its xz
// twin, read back line for line as `xz -dc` gives them.
TEST(Roundtrip, GeneratedLogAndXzTwinMatchXzDecompression) {
#ifndef TESSLY_LOGGEN
    GTEST_SKIP() << "no log generator";
#else
    ScratchDir dir;
    const auto plain = dir / "freeswitch.log";
    const auto twin = dir / "freeswitch.log.2024-03-05-14-07-09.xz";
    int status = 0;
    run_capture(std::string(TESSLY_LOGGEN) + " --out '" + plain.string() +
                    "' --size 3M --seed 7 --cut-rate 0.3 --bad-utf8-rate 0.3 2>&1",
                status);
    if (status != 0 || !std::filesystem::exists(plain)) GTEST_SKIP() << "log generator failed";
    run_capture("xz -1 -k -c '" + plain.string() + "' > '" + twin.string() + "'", status);
    if (status != 0) GTEST_SKIP() << "no xz tool";
    const std::string decompressed = run_capture("xz -dc '" + twin.string() + "'", status);
    ASSERT_EQ(status, 0);
    const Lines expected = expected_lines(decompressed);
    std::size_t replaced = 0;
    for (const std::string& line : expected)
        replaced += line.find("\xEF\xBF\xBD") != std::string::npos;
    EXPECT_GT(replaced, 0u) << "the generated log should hold invalid bytes";

    for (const auto& path : {plain, twin}) {
        LogCapture log;
        auto opened = open_lines(path);
        ASSERT_TRUE(opened) << opened.error;
        const Lines got = drain(*opened.value);
        ASSERT_EQ(got.size(), expected.size()) << path;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << path << " line " << i;
        // Only warnings about invalid UTF-8 in this file, at most six of them.
        const Lines records = log.records();
        EXPECT_LE(records.size(), 6u) << path;
        for (const std::string& r : records) {
            EXPECT_EQ(r.rfind("warning: " + path.string() + ":", 0), 0u) << r;
            EXPECT_NE(r.find(" invalid UTF-8"), std::string::npos) << r;
        }
    }
#endif
}

}  // namespace
