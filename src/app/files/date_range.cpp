#include "app/files/date_range.h"

#include <array>

namespace tessly::app {

std::string bound_key(std::string_view bound, BoundSide side) {
    std::string text(bound);
    for (char& c : text)
        if (c == ' ' || c == ':' || c == 'T') c = '-';
    while (!text.empty() && text.back() == '-') text.pop_back();

    static constexpr std::array<std::string_view, 6> lower = {"0000", "01", "01", "00", "00", "00"};
    static constexpr std::array<std::string_view, 6> upper = {"9999", "12", "31", "23", "59", "59"};
    const auto& tmpl = side == BoundSide::Lower ? lower : upper;

    std::array<std::string_view, 6> pieces = tmpl;
    std::string_view rest = text;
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
    auto past_until = [&](std::size_t i) { return files[i].stamp && *files[i].stamp > *until_key; };
    auto reaches_from = [&](std::size_t i) {
        return !files[i].stamp || *files[i].stamp >= *from_key;
    };

    std::vector<LogFile> selected;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].stamp) {
            if (until_key && i > 0 && past_until(i) && past_until(i - 1)) continue;
            if (from_key && !reaches_from(i) && !(i + 1 < files.size() && reaches_from(i + 1)))
                continue;
        }
        selected.push_back(files[i]);
    }
    return selected;
}

}  // namespace tessly::app
