/*
 * Tests OutputSink, which sends buffered text to a pager process, a descriptor or memory, with
 * pager_command, which splits the pager setting into argument words, and write_all. The deferred
 * pager sink starts no pager until the first write, and finish ends the run; a pager that has gone
 * surfaces as BrokenPipe. SIGPIPE is ignored so a write to a closed pipe fails instead of ending
 * the process.
 */
#include "app/output/output_sink.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/error.h"

namespace tessly::app {
namespace {

using Words = std::vector<std::string>;

TEST(PagerCommand, SplitsAtWhiteSpaceAndDefaultsToLess) {
    // A null setting or a bare less both give less -RFX; any other command is used as written.
    EXPECT_EQ(pager_command(nullptr), (Words{"less", "-RFX"}));
    EXPECT_EQ(pager_command("less"), (Words{"less", "-RFX"}));
    EXPECT_EQ(pager_command("  less\t-S "), (Words{"less", "-S"}));
    EXPECT_EQ(pager_command("more"), (Words{"more"}));
    // The no-break space counts as white space between words.
    EXPECT_EQ(pager_command("most\xC2\xA0-s"), (Words{"most", "-s"}));  // no-break space
    EXPECT_EQ(pager_command(""), Words{});
    EXPECT_EQ(pager_command(" \n "), Words{});
    // A value that is not valid UTF-8 falls back to the default, while an empty or blank value
    // gives no words.
    EXPECT_EQ(pager_command("\xFF"), (Words{"less", "-RFX"}));  // not text: the default
}

TEST(OutputSink, PagerReceivesEverythingAndIsWaitedFor) {
    // The pager is dd writing its input to a file named by the process id, so the file shows what
    // the pager received.
    const auto path =
        std::filesystem::temp_directory_path() / ("tessly-pager-" + std::to_string(::getpid()));
    ::setenv("TESSLY_PAGER", ("dd status=none of=" + path.string()).c_str(), 1);
    {
        OutputSink sink = OutputSink::deferred_pager();
        // The pager is started lazily: before the first write the sink is not a pager.
        EXPECT_FALSE(sink.is_pager());
        // This goes past the size at which the buffer is written out, so the pager gets several
        // writes that must keep their order.
        std::string big(200000, 'x');
        sink.write("first\n");
        EXPECT_TRUE(sink.is_pager());
        sink.write(big);
        sink.write("last\n");
        sink.flush();
        sink.finish();
    }
    ::unsetenv("TESSLY_PAGER");
    std::ifstream in(path);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "first\n" + std::string(200000, 'x') + "last\n");
    std::filesystem::remove(path);
}

TEST(OutputSink, APagerThatQuitsIsABrokenPipe) {
    ::signal(SIGPIPE, SIG_IGN);  // as the program does at start
    ::setenv("TESSLY_PAGER", "true", 1);
    OutputSink sink = OutputSink::deferred_pager();
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000; ++i) {
                sink.write(std::string(65536, 'y'));
                sink.flush();
            }
        },
        BrokenPipe);
    sink.finish();
    ::unsetenv("TESSLY_PAGER");
}

TEST(OutputSink, WritesToTheDescriptorItIsGivenOrKeepsTheText) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        OutputSink sink = OutputSink::to_fd(fds[1]);
        sink.write("to the pipe\n");
        sink.flush();
    }
    ::close(fds[1]);
    char got[64] = {};
    // Exactly the 12 bytes of the text reached the pipe.
    EXPECT_EQ(::read(fds[0], got, sizeof got), 12);
    EXPECT_EQ(std::string(got), "to the pipe\n");
    ::close(fds[0]);

    // Memory keeps everything, past the size at which a descriptor's buffer is written out.
    OutputSink memory = OutputSink::in_memory();
    const std::string big(200000, 'x');
    memory.write(big);
    memory.flush();
    memory.write("last\n");
    EXPECT_EQ(memory.text(), big + "last\n");
}

TEST(WriteAll, ClosedPipeIsBrokenPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, writing to a pipe with no reader fails and write_all reports it as
    // BrokenPipe.
    EXPECT_THROW(write_all(fds[1], "data"), BrokenPipe);
    ::close(fds[1]);
}

}  // namespace
}  // namespace tessly::app
