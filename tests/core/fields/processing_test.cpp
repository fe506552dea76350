/*
 * Checks parse_processing, which finds a "Processing" clause anywhere in a line and returns the
 * caller name, caller number, destination and context as TextRange offsets into that line. Name
 * and number are optional and come from a "name <number>" part before the arrow. The context is
 * the text after the last " in context ", with leading white space skipped, and it ends at the
 * first Unicode white space. Inputs that lack an arrow, a non-blank context or the exact-case word
 * yield no result.
 */
#include "core/fields/processing.h"

#include <gtest/gtest.h>

namespace tessly::core {
namespace {

// Renders an absent range as "<absent>" so that a missing part compares differently from a present
// but empty one, such as the empty destination in the "x <1>->" case.
std::string part(std::string_view t, const std::optional<TextRange>& r) {
    return r ? std::string(r->of(t)) : "<absent>";
}

TEST(ParseProcessing, ReadsCallerDestinationAndContext) {
    struct {
        const char* text;
        const char* name;
        const char* number;
        const char* destination;
        const char* context;
    } cases[] = {
        {"Processing 1000 <1000>->1001 in context default", "1000", "1000", "1001", "default"},
        {"Processing Bob Smith <1000>->1001 in context public extra", "Bob Smith", "1000", "1001",
         "public"},
        {"Processing 1000->1001 in context default", "<absent>", "<absent>", "1001", "default"},
        {"Processing a <b>->c in context d in context e", "a", "b", "c in context d", "e"},
        {"Processing  <1000>->1001 in context  \t default\n", "<absent>", "1000", "1001",
         "default"},
        {"Processing <1000>->1001 in context x", "<absent>", "<absent>", "1001", "x"},
        {"Processing Bob <>->1001 in context x", "Bob", "<absent>", "1001", "x"},
        {"Processing a->b->c in context x", "<absent>", "<absent>", "c", "x"},
        {"Processing a <b>->c->d in context x", "a", "b", "c->d", "x"},
        {"Processing x <1>-> in context x", "x", "1", "", "x"},
        // the context ends at Unicode white space (U+00A0 here)
        {"Processing 1->2 in context \xc2\xa0"
         "ctx\xc2\xa0more",
         "<absent>", "<absent>", "2", "ctx"},
        {"x Processing 1->2 in context c", "<absent>", "<absent>", "2", "c"},
    };
    for (const auto& c : cases) {
        auto p = parse_processing(c.text);
        // ASSERT_TRUE returns from the whole test on failure, so p is never dereferenced when
        // empty; the later cases are then not run.
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(part(c.text, p->caller_name), c.name) << c.text;
        EXPECT_EQ(part(c.text, p->caller_number), c.number) << c.text;
        EXPECT_EQ(p->destination.of(c.text), c.destination) << c.text;
        EXPECT_EQ(p->context.of(c.text), c.context) << c.text;
    }
}

// Each text lacks a non-blank context, an arrow or the capitalised word, and empty input also
// yields nothing.
TEST(ParseProcessing, NothingWithoutItsParts) {
    for (const char* text : {
             "Processing a->b in context",
             "Processing a->b in context ",
             "Processing a->b in context \t ",
             "Processing a b in context c",
             "Processing in context c->d",
             "processing a->b in context c",
             "",
         }) {
        EXPECT_FALSE(parse_processing(text)) << text;
    }
}

}  // namespace
}  // namespace tessly::core
