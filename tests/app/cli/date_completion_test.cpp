#include "app/cli/date_completion.h"

#include <gtest/gtest.h>

namespace tessly::app {
namespace {

using Words = std::vector<std::string>;

TEST(DateCandidates, OfferTheNextLevelOfTheStampsTheWordLeadsTo) {
    const std::vector<std::string> stamps = {
        "2024-03-05-16-30-00", "2024-02-28-23-00-00", "2024-03-05-14-07-09",
        "2024-03-06-00-00-00", "2025-01-01-00-00-00", "2024-03-05-14-07-09",
    };
    const struct {
        std::string_view word;
        Words candidates;
    } cases[] = {
        {"", {"2024", "2025"}},
        {"202", {"2024", "2025"}},
        {"2024", {"2024-02", "2024-03"}},
        {"2024-", {"2024-02", "2024-03"}},
        {"2024-03", {"2024-03-05", "2024-03-06"}},
        {"2024-03-05", {"2024-03-05T14", "2024-03-05T16"}},
        {"2024-03-05T14", {"2024-03-05T14:07"}},
        {"2024-03-05T14:07", {"2024-03-05T14:07:09"}},
        // A whole stamp is its own candidate, so that the shell can close the word.
        {"2024-03-05T14:07:09", {"2024-03-05T14:07:09"}},
        // The separators typed stay as they are; the rest is in the offered form.
        {"2024-03-05 1", {"2024-03-05 14", "2024-03-05 16"}},
        {"2024-03-05-14-0", {"2024-03-05-14-07"}},
        {"2024-03-05T14:07:09:", {}},
        {"2024-04", {}},
        {"x", {}},
        {"2024-03-05t", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(date_candidates(stamps, c.word), c.candidates) << c.word;
    EXPECT_EQ(date_candidates({}, ""), Words{});
}

}  // namespace
}  // namespace tessly::app
