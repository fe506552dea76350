#include "app/files/read_ahead.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tessly::app::LogSource;
using tessly::app::Pulled;
using tessly::app::PullStatus;
using tessly::app::ReadAhead;

// Numbered lines, the first one after lines passed over, then a failure or an exception.
class ScriptedSource final : public LogSource {
  public:
    enum class Ending { Clean, Failed, Throws };
    ScriptedSource(std::string name, std::size_t lines, std::uint64_t skipped, Ending ending)
        : name_(std::move(name)), lines_(lines), skipped_(skipped), ending_(ending) {}

    Pulled pull() override {
        if (next_ == lines_) {
            if (ending_ == Ending::Throws) throw std::runtime_error(name_ + " broke");
            failed_ = ending_ == Ending::Failed;
            return Pulled::end();
        }
        text_ = name_ + ":" + std::string(next_ % 200, 'x') + std::to_string(next_);
        // Every seventh line had ill-formed bytes replaced.
        widening_ = {static_cast<std::uint32_t>(next_ % 50 + 3), 2};
        Pulled pulled =
            next_ % 7 == 0 ? Pulled::of(text_, std::span(&widening_, 1)) : Pulled::of(text_);
        if (next_++ == 0) pulled.skipped = skipped_;
        return pulled;
    }
    bool failed() const override { return failed_; }

  private:
    std::string name_, text_;
    tessly::core::Widening widening_;
    std::size_t lines_, next_ = 0;
    std::uint64_t skipped_;
    Ending ending_;
    bool failed_ = false;
};

struct Taken {
    std::vector<std::string> lines;
    std::uint64_t skipped = 0;
    bool failed = false;
    std::string error;
};

Taken drain(LogSource& source) {
    Taken taken;
    try {
        for (Pulled p; (p = source.pull()).status == PullStatus::Line;) {
            taken.lines.emplace_back(p.line);
            for (const auto& w : p.widenings)
                taken.lines.back() += "|" + std::to_string(w.end) + "+" + std::to_string(w.ahead);
            taken.skipped += p.skipped;
        }
    } catch (const std::runtime_error& e) {
        taken.error = e.what();
    }
    taken.failed = source.failed();
    return taken;
}

using Ending = ScriptedSource::Ending;
struct Script {
    std::size_t lines;
    std::uint64_t skipped;
    Ending ending;
};

std::vector<std::unique_ptr<LogSource>> sources(const std::vector<Script>& scripts) {
    std::vector<std::unique_ptr<LogSource>> made;
    for (std::size_t i = 0; i < scripts.size(); ++i)
        made.push_back(std::make_unique<ScriptedSource>("f" + std::to_string(i), scripts[i].lines,
                                                        scripts[i].skipped, scripts[i].ending));
    return made;
}

// Inputs of many blocks, empty ones, lines passed over or with replaced bytes, a failed input
// and one that throws:
// each taker hands out what its input would, for any number of workers, also when the inputs
// ahead fill their queues long before the scan reaches them.
TEST(ReadAhead, HandsOutEachInputAsReadDirectly) {
    const std::vector<Script> scripts = {
        {30000, 0, Ending::Clean},  {0, 0, Ending::Clean}, {5, 7, Ending::Failed},
        {20000, 3, Ending::Throws}, {1, 0, Ending::Clean}, {25000, 0, Ending::Clean},
    };
    std::vector<Taken> expected;
    for (auto& source : sources(scripts)) expected.push_back(drain(*source));
    ASSERT_EQ(expected[3].error, "f3 broke");

    for (unsigned workers : {1u, 2u, 5u}) {
        ReadAhead ahead(sources(scripts), workers);
        auto inputs = ahead.inputs();
        ASSERT_EQ(inputs.size(), scripts.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const Taken got = drain(*inputs[i]);
            EXPECT_EQ(got.lines, expected[i].lines) << "input " << i << ", " << workers;
            EXPECT_EQ(got.skipped, expected[i].skipped) << "input " << i << ", " << workers;
            EXPECT_EQ(got.failed, expected[i].failed) << "input " << i << ", " << workers;
            EXPECT_EQ(got.error, expected[i].error) << "input " << i << ", " << workers;
        }
    }
}

// A scan that stops early (the reader of its output went away) leaves the workers blocked on
// full queues; destroying the reader stops and joins them.
TEST(ReadAhead, StopsWorkersWhenTheScanEndsEarly) {
    ReadAhead ahead(sources({{50000, 0, Ending::Clean}, {50000, 0, Ending::Clean}}), 2);
    auto inputs = ahead.inputs();
    EXPECT_EQ(inputs[0]->pull().status, PullStatus::Line);
}

}  // namespace
