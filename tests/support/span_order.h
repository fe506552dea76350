#pragma once

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/fields/field_span.h"

namespace tessly::testing {

// Spans compared as sets: by origin (message first), start, end, kind.
inline std::vector<core::FieldSpan> in_full_order(std::vector<core::FieldSpan> spans) {
    std::sort(spans.begin(), spans.end(), [](const core::FieldSpan& a, const core::FieldSpan& b) {
        auto key = [](const core::FieldSpan& s) {
            return std::tuple(s.origin.has_value(), s.origin.value_or(0), s.start, s.end, s.kind);
        };
        return key(a) < key(b);
    });
    return spans;
}

}  // namespace tessly::testing
