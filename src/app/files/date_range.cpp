/*
 * Checks date bounds given as partial timestamps and picks log files by them. A bound is
 * normalised to dash-separated pieces, and bound_key fills the missing pieces with the lowest or
 * highest value. That gives a fixed-width key compared with each file's stamp. select_by_date
 * keeps files without a stamp, along with the nearest stamped neighbours just outside the range.
 */
#include "app/files/date_range.h"

#include <array>

#include "core/text/control_chars.h"
#include "core/text/unsigned_number.h"

namespace tessly::app {
namespace {

// Every separator as "-", without the trailing ones: "2024-03-05T14:" gives 2024-03-05-14.
std::string normalised(std::string_view bound) {
    std::string text(bound);
    for (char& c : text)
        if (c == ' ' || c == ':' || c == 'T') c = '-';
    while (!text.empty() && text.back() == '-') text.pop_back();
    return text;
}

struct PieceRule {
    std::size_t width;
    unsigned min, max;
};
constexpr std::array<PieceRule, 6> kPieces = {{
    {4, 0, 9999},  // year
    {2, 1, 12},    // month
    {2, 1, 31},    // day
    {2, 0, 23},    // hour
    {2, 0, 59},    // minute
    {2, 0, 59},    // second
}};

bool valid_piece(std::string_view piece, const PieceRule& rule) {
    // An empty piece, from two separators in a row, passes here and takes its value from the
    // template in bound_key.
    if (piece.empty()) return true;
    if (piece.size() != rule.width) return false;
    const auto value = core::parse_unsigned<unsigned>(piece);
    // The width check comes first, so "3" fails as a month while "03" passes.
    return value && *value >= rule.min && *value <= rule.max;
}

}  // namespace

bool is_valid_bound(std::string_view bound) {
    const std::string text = normalised(bound);
    // A bound of only separators, or an empty one, is rejected. normalised has already stripped it
    // to an empty string.
    if (text.find_first_not_of('-') == std::string::npos) return false;
    std::string_view rest = text;
    for (std::size_t i = 0;; ++i) {
        // A seventh piece makes the bound invalid.
        if (i == kPieces.size()) return false;
        const auto dash = rest.find('-');
        if (!valid_piece(rest.substr(0, dash), kPieces[i])) return false;
        if (dash == std::string_view::npos) return true;
        rest.remove_prefix(dash + 1);
    }
}

std::string invalid_bound_message(std::string_view bound) {
    return "invalid date: " + core::escape_control_chars(bound) +
           " (expected YYYY-MM-DD, optionally followed by hh, hh:mm or hh:mm:ss, for example "
           "2024-03-05T14:07)";
}

std::string bound_key(std::string_view bound, BoundSide side) {
    const std::string text = normalised(bound);

    // "2024-03" gives "2024-03-01-00-00-00" as a lower key and "2024-03-31-23-59-59" as an upper
    // one.
    static constexpr std::array<std::string_view, 6> lower = {"0000", "01", "01", "00", "00", "00"};
    static constexpr std::array<std::string_view, 6> upper = {"9999", "12", "31", "23", "59", "59"};
    const auto& tmpl = side == BoundSide::Lower ? lower : upper;

    std::array<std::string_view, 6> pieces = tmpl;
    std::string_view rest = text;
    // Pieces beyond the sixth are ignored here.
    for (std::size_t i = 0; i < pieces.size() && !rest.empty(); ++i) {
        const auto dash = rest.find('-');
        const auto piece = rest.substr(0, dash);
        if (!piece.empty()) pieces[i] = piece;
        rest = dash == std::string_view::npos ? std::string_view{} : rest.substr(dash + 1);
    }
    std::string key;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) key += '-';
        key += pieces[i];
    }
    return key;
}

std::vector<LogFile> select_by_date(const std::vector<LogFile>& files,
                                    const std::optional<std::string>& from,
                                    const std::optional<std::string>& until) {
    const auto until_key =
        until ? std::optional(bound_key(*until, BoundSide::Upper)) : std::nullopt;
    const auto from_key = from ? std::optional(bound_key(*from, BoundSide::Lower)) : std::nullopt;
    // These lambdas dereference the keys, so they are called only after the matching key was
    // checked.
    auto past_until = [&](std::size_t i) { return files[i].stamp && *files[i].stamp > *until_key; };
    auto reaches_from = [&](std::size_t i) {
        return !files[i].stamp || *files[i].stamp >= *from_key;
    };

    std::vector<LogFile> selected;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Files without a stamp are always kept.
        if (files[i].stamp) {
            // A file is dropped only when the one before it is also past `until`, so the first
            // file past it stays. With stamps at, just past and well past `until`, the first two
            // are kept.
            if (until_key && i > 0 && past_until(i) && past_until(i - 1)) continue;
            // A file is dropped only when the next one also falls short of `from`, so the last
            // file before `from` stays. A next file without a stamp counts as reaching it.
            if (from_key && !reaches_from(i) && !(i + 1 < files.size() && reaches_from(i + 1)))
                continue;
        }
        selected.push_back(files[i]);
    }
    return selected;
}

}  // namespace tessly::app
