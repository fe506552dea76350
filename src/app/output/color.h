#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli/cli.h"
#include "core/level.h"

namespace tessly::app {

// Whether entries are written with ANSI colours, decided once per run from `--color`:
// "always" and "never" say it, "auto" means colour exactly when standard output is a
// terminal and NO_COLOR is unset or empty (the no-color.org convention). The test is on
// file descriptor 1 also when a pager reads the output.
bool use_color(ColorChoice choice, bool stdout_is_terminal, bool no_color_set);
bool use_color(ColorChoice choice);

// NO_COLOR is set to a text that is not empty: colour is off unless asked for.
bool no_color_requested();

// A text after colouring: the input itself when there was nothing to colour, otherwise a new
// text. The input must outlive the result.
class Colored {
  public:
    explicit Colored(std::string_view unchanged) : unchanged_(unchanged) {}
    explicit Colored(std::string changed) : changed_(std::move(changed)), is_changed_(true) {}

    std::string_view text() const { return is_changed_ ? std::string_view(changed_) : unchanged_; }
    bool changed() const { return is_changed_; }

  private:
    std::string_view unchanged_;
    std::string changed_;
    bool is_changed_ = false;
};

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The light pastel of one channel UUID, the same in every run and on every machine: the hue
// comes from SipHash-1-3 (zero keys) of the UUID's bytes and a 0xFF byte, saturation 0.3 and
// lightness 0.82 are fixed, so every component lies between 195 and 222.
Rgb uuid_rgb(std::string_view uuid);

// The escape sequences of the query commands' output. With colour off every one of them is
// the empty text and the operations below return their input, so no escape byte is written.
class Palette {
  public:
    static const Palette& with_color();
    static const Palette& without_color();
    static const Palette& choose(bool color) { return color ? with_color() : without_color(); }

    bool enabled() const { return enabled_; }

    std::string_view reset() const { return reset_; }
    std::string_view dim() const { return dim_; }
    std::string_view block_green() const { return block_green_; }    // CHANNEL_DATA lines
    std::string_view block_bright() const { return block_bright_; }  // SDP lines
    std::string_view block_yellow() const { return block_yellow_; }  // codec lines
    std::string_view dial_color() const { return dial_color_; }      // dial-string headings
    std::string_view warn_color() const { return warn_color_; }      // WARN lines
    std::string_view pass_marker() const { return pass_marker_; }
    std::string_view fail_marker() const { return fail_marker_; }
    // The entry line's colour; empty for an entry without level.
    std::string_view level_color(std::optional<core::Level> level) const;

    // The UUID in its own colour followed by `reset` (the plain UUID with colour off).
    std::string uuid_color(std::string_view uuid) const;
    void append_uuid_color(std::string& out, std::string_view uuid) const;

    // Every UUID of the text (as `core::find_uuids` finds them) in its own colour, each
    // followed by `base` so that the text goes on in the colour it had.
    Colored color_uuids(std::string_view text, std::string_view base) const;

    // Every "(PASS)" and "(FAIL)" of a dialplan trace in its marker colour, each followed by
    // `reset` and `base`.
    Colored color_markers(std::string_view text, std::string_view base) const;

  private:
    explicit Palette(bool enabled);

    bool enabled_;
    std::string_view reset_, dim_, block_green_, block_bright_, block_yellow_, dial_color_,
        warn_color_, pass_marker_, fail_marker_;
};

}  // namespace tessly::app
