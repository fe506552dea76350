/*
 * Checks MemoryLineSource: from_text splits text into lines, and add_idle and add_line script a
 * sequence of lines and idle signals that pull returns in order, ending with End.
 */
#include "core/line_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessly::core::LineSource;
using tessly::core::MemoryLineSource;
using tessly::core::PullStatus;

// Pulls until End and records each Idle signal as "<idle>", so its position among the lines can be
// compared.
std::vector<std::string> drain(LineSource& source) {
    std::vector<std::string> out;
    for (;;) {
        const auto pulled = source.pull();
        if (pulled.status == PullStatus::End) return out;
        out.push_back(pulled.status == PullStatus::Idle ? "<idle>" : std::string(pulled.line));
    }
}

TEST(MemoryLineSource, SplitsTextLikeAFile) {
    auto source = MemoryLineSource::from_text("a\r\n\nb");
    // Only \n splits: the \r stays in the line, and a trailing \n adds no empty last line; End
    // keeps coming after the source is drained.
    EXPECT_EQ(drain(source), (std::vector<std::string>{"a\r", "", "b"}));
    EXPECT_EQ(source.pull().status, PullStatus::End);
    auto trailing = MemoryLineSource::from_text("a\n");
    EXPECT_EQ(drain(trailing), (std::vector<std::string>{"a"}));
}

TEST(MemoryLineSource, ScriptsIdleSignals) {
    MemoryLineSource source({"one"});
    source.add_idle().add_line("two");
    EXPECT_EQ(drain(source), (std::vector<std::string>{"one", "<idle>", "two"}));
}

}  // namespace
