/*
 * Maps a static RTP payload type number to its encoding name, clock rate and channel count by a
 * linear scan of a fixed 24-entry table. Any number not in the table gives nothing, including
 * every value above 255, since entries hold a uint8_t.
 */
#include "core/sdp/static_payload.h"

#include <array>

namespace tessly::core {

namespace {

struct Entry {
    std::uint8_t pt;
    StaticPayload payload;
};

// Video encodings, and MPA, have no channel count in the table.
constexpr std::optional<std::uint8_t> kVideo = std::nullopt;

// Each number appears once, so the order of entries does not affect lookup.
constexpr std::array<Entry, 24> kTable = {{
    {0, {"PCMU", 8000, 1}},        {3, {"GSM", 8000, 1}},         {4, {"G723", 8000, 1}},
    {5, {"DVI4", 8000, 1}},        {6, {"DVI4", 16000, 1}},       {7, {"LPC", 8000, 1}},
    {8, {"PCMA", 8000, 1}},        {9, {"G722", 8000, 1}},        {10, {"L16", 44100, 2}},
    {11, {"L16", 44100, 1}},       {12, {"QCELP", 8000, 1}},      {13, {"CN", 8000, 1}},
    {14, {"MPA", 90000, kVideo}},  {15, {"G728", 8000, 1}},       {16, {"DVI4", 11025, 1}},
    {17, {"DVI4", 22050, 1}},      {18, {"G729", 8000, 1}},       {25, {"CelB", 90000, kVideo}},
    {26, {"JPEG", 90000, kVideo}}, {28, {"nv", 90000, kVideo}},   {31, {"H261", 90000, kVideo}},
    {32, {"MPV", 90000, kVideo}},  {33, {"MP2T", 90000, kVideo}}, {34, {"H263", 90000, kVideo}},
}};

}  // namespace

std::optional<StaticPayload> static_payload(std::uint32_t payload_type) {
    for (const Entry& e : kTable) {
        // The argument is compared as a uint32_t, so no larger number wraps onto an entry.
        if (e.pt == payload_type) return e.payload;
    }
    return std::nullopt;
}

}  // namespace tessly::core
