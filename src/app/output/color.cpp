/*
 * Decides whether output is coloured and supplies the escape sequences for it. use_color resolves
 * Always, Never and Auto; Auto needs a terminal on standard output and no non-empty NO_COLOR. A
 * Palette holds the sequences. A disabled palette leaves every sequence empty, and its coloring
 * methods return the text unchanged, so callers can write through either palette. Each UUID gets a
 * fixed pale 24-bit colour from a hash of its bytes. color_uuids and color_markers rewrite a line,
 * appending `base` after each coloured piece so the surrounding colour resumes.
 */
#include "app/output/color.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/siphash.h"
#include "core/uuid.h"

namespace tessly::app {

bool use_color(ColorChoice choice, bool stdout_is_terminal, bool no_color_set) {
    switch (choice) {
        case ColorChoice::Always:
            return true;
        case ColorChoice::Never:
            return false;
        case ColorChoice::Auto:
            break;
    }
    return stdout_is_terminal && !no_color_set;
}

bool no_color_requested() {
    const char* value = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset; only a non-empty value turns Auto colour off.
    return value && *value;
}

bool use_color(ColorChoice choice) {
    return use_color(choice, isatty(STDOUT_FILENO) == 1, no_color_requested());
}

Rgb uuid_rgb(std::string_view uuid) {
    // The byte after the text keeps "ab" + "c" apart from "a" + "bc" when texts are hashed
    // one after another; a UUID alone is hashed with it too, so its colour is one function of
    // its bytes everywhere.
    core::SipHasher hasher(0, 0, 1, 3);
    hasher.write(uuid);
    hasher.write_byte(0xff);
    // The hash picks one of 360 hues, so the same UUID always gets the same hue.
    const int hue = static_cast<int>(hasher.finish() % 360);

    // HSL to RGB with saturation 0.3 and lightness 0.82: chroma (1 - |2L - 1|) * S and offset
    // L - C / 2, written as the doubles those products give so every machine agrees.
    const double chroma = 0.10800000000000003;
    const double offset = 0.7659999999999999;
    // x rises from 0 to chroma across one 60-degree sector and falls back in the next: hue 0 gives
    // 0, hue 60 gives chroma.
    const double x = chroma * (1.0 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    // Each 60-degree sector puts chroma and x on two channels and 0 on the third; for example, hue
    // 200 gives g = x and b = chroma.
    if (hue < 60) {
        r = chroma, g = x;
    } else if (hue < 120) {
        r = x, g = chroma;
    } else if (hue < 180) {
        g = chroma, b = x;
    } else if (hue < 240) {
        g = x, b = chroma;
    } else if (hue < 300) {
        r = x, b = chroma;
    } else {
        r = chroma, b = x;
    }
    auto component = [&](double v) {
        // Adds the offset, scales to 0-255 and truncates. A zero channel gives (0 + 0.766) * 255 =
        // 195, and a full-chroma one gives 222.
        return static_cast<std::uint8_t>(std::clamp((v + offset) * 255.0, 0.0, 255.0));
    };
    return {component(r), component(g), component(b)};
}

// A disabled palette keeps every sequence empty, so appending them adds nothing.
Palette::Palette(bool enabled) : enabled_(enabled) {
    if (!enabled) return;
    reset_ = "\x1b[0m";
    dim_ = "\x1b[2m";
    block_green_ = "\x1b[32;2m";
    block_bright_ = "\x1b[92m";
    block_yellow_ = "\x1b[33;2m";
    dial_color_ = "\x1b[36m";
    warn_color_ = "\x1b[35m";
    pass_marker_ = "\x1b[92m";
    fail_marker_ = "\x1b[31m";
}

// One shared instance of each palette, built on first use.
const Palette& Palette::with_color() {
    static const Palette palette(true);
    return palette;
}

const Palette& Palette::without_color() {
    static const Palette palette(false);
    return palette;
}

std::string_view Palette::level_color(std::optional<core::Level> level) const {
    // No colour when colour is off or the entry has no level.
    if (!enabled_ || !level) return {};
    switch (*level) {
        case core::Level::Debug:
            return "\x1b[33m";
        case core::Level::Info:
        case core::Level::Console:
            return "\x1b[32m";
        case core::Level::Notice:
            return "\x1b[36m";
        case core::Level::Warning:
            return "\x1b[35m";
        case core::Level::Err:
        case core::Level::Crit:
        case core::Level::Alert:
            return "\x1b[31m";
    }
    return {};
}

void Palette::append_uuid_color(std::string& out, std::string_view uuid) const {
    if (!enabled_) {
        out.append(uuid);
        return;
    }
    const Rgb c = uuid_rgb(uuid);
    // A 24-bit foreground colour around the UUID, then a reset.
    fmt::format_to(std::back_inserter(out), "\x1b[38;2;{};{};{}m{}\x1b[0m", c.r, c.g, c.b, uuid);
}

std::string Palette::uuid_color(std::string_view uuid) const {
    std::string out;
    append_uuid_color(out, uuid);
    return out;
}

Colored Palette::color_uuids(std::string_view text, std::string_view base) const {
    // Colour off, or no UUID in the text, gives the input back unchanged.
    if (!enabled_) return Colored(text);
    const auto uuids = core::find_uuids(text);
    auto it = uuids.begin();
    if (it == uuids.end()) return Colored(text);
    std::string out;
    out.reserve(text.size() + 64);
    std::size_t done = 0;
    for (; it != uuids.end(); ++it) {
        // Copies the text between the previous UUID and this one, then the coloured UUID, then
        // base so the surrounding colour resumes. It relies on find_uuids reporting its matches in
        // increasing offset order.
        out.append(text.substr(done, it->offset - done));
        append_uuid_color(out, it->uuid);
        out.append(base);
        done = it->offset + it->uuid.size();
    }
    out.append(text.substr(done));
    return Colored(std::move(out));
}

Colored Palette::color_markers(std::string_view text, std::string_view base) const {
    if (!enabled_) return Colored(text);
    // "(PASS)" and "(FAIL)" cannot overlap, so taking each "(" in turn handles them left to
    // right in the order they stand.
    auto marker_at = [&](std::size_t pos) -> std::string_view {
        const std::string_view rest = text.substr(pos);
        if (rest.starts_with("(PASS)")) return pass_marker_;
        if (rest.starts_with("(FAIL)")) return fail_marker_;
        return {};
    };
    std::string out;
    std::size_t done = 0;
    for (std::size_t pos = text.find('('); pos != std::string_view::npos;
         pos = text.find('(', pos + 1)) {
        const std::string_view marker = marker_at(pos);
        if (marker.empty()) continue;
        out.append(text.substr(done, pos - done));
        out.append(marker);
        // Keeps the six marker characters themselves in the marker's colour, then resets and
        // reapplies base.
        out.append(text.substr(pos, 6));
        out.append(reset_);
        out.append(base);
        done = pos + 6;
        // Skips the rest of the marker, so the loop's pos + 1 lands just after the ")".
        pos += 5;
    }
    // With no marker found, the text comes back unchanged.
    if (done == 0) return Colored(text);
    out.append(text.substr(done));
    return Colored(std::move(out));
}

}  // namespace tessly::app
