/*
 * Tests the colour layer of the output. use_color decides from the user's choice, whether output
 * goes to a terminal, and whether NO_COLOR is set. Palette hands out escape sequences, or empty
 * strings when colour is off. uuid_rgb derives a stable pastel from a UUID's text, and uuid_color
 * wraps the UUID in it. color_uuids and color_markers return a Colored that knows whether it
 * changed anything, and they write the caller's base colour again after each coloured part.
 */
#include "app/output/color.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tessly::app::Colored;
using tessly::app::Palette;
using tessly::app::Rgb;
using tessly::core::Level;

// One palette with colour and one without, shared by all tests.
const Palette& on = Palette::with_color();
const Palette& off = Palette::without_color();

constexpr std::string_view kUuid = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
// The sequence carries the same three values uuid_rgb gives for this UUID in the case table, and
// ends with the reset.
constexpr std::string_view kUuidColored =
    "\x1b[38;2;222;220;195ma0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d\x1b[0m";
constexpr std::string_view kOther = "8d0b7a52-4b7e-4c3a-9f1e-2a6c5d4e3f21";
constexpr std::string_view kOtherColored =
    "\x1b[38;2;195;202;222m8d0b7a52-4b7e-4c3a-9f1e-2a6c5d4e3f21\x1b[0m";

TEST(Color, Decision) {
    using tessly::app::ColorChoice;
    using tessly::app::use_color;
    // Auto follows the terminal, while Always and Never ignore it.
    EXPECT_TRUE(use_color(ColorChoice::Auto, true, false));
    EXPECT_FALSE(use_color(ColorChoice::Auto, false, false));
    EXPECT_TRUE(use_color(ColorChoice::Always, false, false));
    EXPECT_FALSE(use_color(ColorChoice::Never, true, false));
    // NO_COLOR turns "auto" off on a terminal; an explicit "always" still wins.
    EXPECT_FALSE(use_color(ColorChoice::Auto, true, true));
    EXPECT_TRUE(use_color(ColorChoice::Always, true, true));
}

// Expected colours computed independently: CPython's string hash with PYTHONHASHSEED=0 is
// SipHash-1-3 with zero keys, followed by the same HSL arithmetic in Python doubles. One
// UUID per hue sector.
TEST(Color, UuidPastelsAreStable) {
    // In these cases each channel lies between 195 and 222, so only the hue changes between UUIDs.
    const struct {
        std::string_view uuid;
        Rgb rgb;
    } cases[] = {
        {"0fd630f1-f29d-4da9-953f-48f1a09f76b5", {222, 196, 195}},  // hue 2
        {"a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d", {222, 220, 195}},  // hue 54
        {"6b0d549b-6f03-475a-9600-a35a099950d8", {203, 222, 195}},  // hue 103
        {"6513270e-269e-4d37-b2a7-4de452e6b438", {195, 222, 212}},  // hue 158
        {"d23f0824-128b-4f33-8c5c-7fd0a6a3a450", {195, 197, 222}},  // hue 236
        {"a170b338-3926-4059-b28c-105d1fb17c23", {221, 195, 222}},  // hue 297
        {"90c192cf-d3ac-44af-8f21-ddb66cad4a26", {222, 195, 218}},  // hue 309
        // The text is hashed as written: another letter case is another colour.
        {"8D0B7A52-4B7E-4C3A-9F1E-2A6C5D4E3F21", {212, 195, 222}},  // hue 278
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tessly::app::uuid_rgb(c.uuid), c.rgb) << c.uuid;
    }
    EXPECT_EQ(on.uuid_color(kUuid), kUuidColored);
    // Without colour, uuid_color returns the UUID unchanged.
    EXPECT_EQ(off.uuid_color(kUuid), kUuid);
}

TEST(Color, PaletteBytes) {
    EXPECT_EQ(on.reset(), "\x1b[0m");
    EXPECT_EQ(on.dim(), "\x1b[2m");
    EXPECT_EQ(on.block_green(), "\x1b[32;2m");
    EXPECT_EQ(on.block_bright(), "\x1b[92m");
    EXPECT_EQ(on.block_yellow(), "\x1b[33;2m");
    EXPECT_EQ(on.dial_color(), "\x1b[36m");
    EXPECT_EQ(on.warn_color(), "\x1b[35m");
    const struct {
        std::optional<Level> level;
        std::string_view color;
    } levels[] = {
        {Level::Debug, "\x1b[33m"},  {Level::Info, "\x1b[32m"},    {Level::Console, "\x1b[32m"},
        {Level::Notice, "\x1b[36m"}, {Level::Warning, "\x1b[35m"}, {Level::Err, "\x1b[31m"},
        {Level::Crit, "\x1b[31m"},   {Level::Alert, "\x1b[31m"},   {std::nullopt, ""},
    };
    // Some levels share a sequence: Info and Console use one, and Err, Crit and Alert use another.
    // No level means an empty string.
    for (const auto& l : levels) EXPECT_EQ(on.level_color(l.level), l.color);
    // Without colour nothing at all.
    for (const auto& l : levels) EXPECT_EQ(off.level_color(l.level), "");
    for (auto seq :
         {off.reset(), off.dim(), off.block_green(), off.block_bright(), off.block_yellow(),
          off.dial_color(), off.warn_color(), off.pass_marker(), off.fail_marker()}) {
        EXPECT_EQ(seq, "");
    }
}

TEST(Color, ColorUuidsReturnsToTheBaseColour) {
    const std::string base = "\x1b[32m";
    const std::string message =
        "Channel " + std::string(kUuid) + " bridged to " + std::string(kOther) + ".";
    // After each coloured UUID the base sequence passed in is written again, so the rest of the
    // message keeps its colour. Text between UUIDs is copied as it is.
    const Colored colored = on.color_uuids(message, base);
    EXPECT_EQ(colored.text(), "Channel " + std::string(kUuidColored) + base + " bridged to " +
                                  std::string(kOtherColored) + base + ".");

    // A UUID at the very start and end, and one inside a longer run of hex digits.
    const std::string edge = std::string(kUuid) + "ff" + std::string(kOther);
    // The UUIDs on both sides of ff are found, so a match does not need non-hex characters around
    // it.
    EXPECT_EQ(on.color_uuids(edge, base).text(),
              std::string(kUuidColored) + base + "ff" + std::string(kOtherColored) + base);
}

TEST(Color, NothingToColourIsNotCopied) {
    const std::string plain = "State Change CS_INIT -> CS_ROUTING (no UUID, no marker)";
    // changed() is false when there is no UUID or marker, and with colour off even when there is
    // one.
    for (const Colored& c : {on.color_uuids(plain, "x"), on.color_markers(plain, "x"),
                             off.color_uuids(kUuid, "x"), off.color_markers("(PASS)", "x")}) {
        EXPECT_FALSE(c.changed());
    }
    const Colored same = on.color_uuids(plain, "x");
    // An unchanged result points into the caller's string rather than a copy, so that string must
    // outlive it.
    EXPECT_EQ(same.text().data(), plain.data());
}

TEST(Color, MarkersLeftToRight) {
    const std::string dim = "\x1b[2m";
    // Markers are coloured in order, each followed by the reset and then the base sequence.
    const Colored c = on.color_markers(
        "Regex (FAIL) [x] destination_number(1000) =~ /^9$/ break=on-false (PASS)(FAIL)", dim);
    EXPECT_EQ(c.text(),
              "Regex \x1b[31m(FAIL)\x1b[0m" + dim +
                  " [x] destination_number(1000) =~ /^9$/ break=on-false \x1b[92m(PASS)\x1b[0m" +
                  dim + "\x1b[31m(FAIL)\x1b[0m" + dim);
    // Only complete (PASS) and (FAIL) in upper case count: unclosed or lower-case markers leave
    // the text unchanged.
    EXPECT_FALSE(on.color_markers("(PASS (FAIL (pass)", dim).changed());
}

}  // namespace
