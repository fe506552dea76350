// The dialplan's "Processing <name> <number>->dest in context ctx" line: every range lies inside
// the text, in order, and the context is never empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/fields/processing.h"
#include "fuzz_check.h"

using tessly::core::TextRange;
using tessly::fuzz::check;

namespace {

bool inside(const TextRange& range, std::string_view text) {
    return range.start <= range.end && range.end <= text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = tessly::fuzz::text_of(data, size);
    const auto line = tessly::core::parse_processing(text);
    if (!line) return 0;
    check(inside(line->destination, text) && inside(line->context, text));
    check(line->context.start < line->context.end);
    check(line->destination.end <= line->context.start);
    if (line->caller_name) {
        check(inside(*line->caller_name, text));
        check(line->caller_name->end <= line->destination.start);
    }
    if (line->caller_number) {
        check(inside(*line->caller_number, text));
        check(line->caller_number->end <= line->destination.start);
    }
    check(text.find("Processing ") != std::string_view::npos);
    return 0;
}
