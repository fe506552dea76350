/*
 * Holds a fixed table of FreeSWITCH codec defaults and answers lookups by encoding name with a
 * linear, ASCII case-insensitive scan. find_codec returns a pointer into that static table,
 * canonical_codec_name builds on it, and ilbc_mode gives the two iLBC variants that the table's
 * single iLBC entry cannot express.
 */
#include "core/domain/codec_table.h"

#include <array>

#include "core/text/ascii.h"

namespace tessly::core {

namespace {

using std::nullopt;

// Defaults as FreeSWITCH registers its codecs (the first, preferred
// implementation of each module).
constexpr std::array kCodecs = {
    CodecInfo{"PCMU", false, 20, 64000},
    CodecInfo{"PCMA", false, 20, 64000},
    CodecInfo{"GSM", false, 20, 13200},
    CodecInfo{"G723", false, 30, 6300},
    CodecInfo{"G722", false, 20, 64000},
    CodecInfo{"G729", false, 20, 8000},
    CodecInfo{"opus", false, 20, nullopt},
    CodecInfo{"G7221", false, 20, 32000},
    CodecInfo{"iLBC", false, 30, 13330},
    CodecInfo{"AMR", false, 20, 12200},
    CodecInfo{"AMR-WB", false, 20, 23850},
    CodecInfo{"SPEEX", false, 20, nullopt},
    CodecInfo{"SILK", false, 20, nullopt},
    CodecInfo{"isac", false, 30, nullopt},
    CodecInfo{"G726-16", false, 20, 16000},
    CodecInfo{"G726-24", false, 20, 24000},
    CodecInfo{"G726-32", false, 20, 32000},
    CodecInfo{"G726-40", false, 20, 40000},
    CodecInfo{"AAL2-G726-32", false, 20, 32000},
    CodecInfo{"DVI4", false, 20, 32000},
    CodecInfo{"L16", false, 20, nullopt},
    CodecInfo{"LPC", false, 90, 2400},
    CodecInfo{"G728", false, 10, 16000},
    CodecInfo{"QCELP", false, 20, nullopt},
    CodecInfo{"MPA", false, nullopt, nullopt},
    CodecInfo{"BV16", false, 20, 16000},
    CodecInfo{"BV32", false, 20, 32000},
    CodecInfo{"CODEC2", false, 20, 3200},
    CodecInfo{"VP8", true, nullopt, nullopt},
    CodecInfo{"VP9", true, nullopt, nullopt},
    CodecInfo{"H264", true, nullopt, nullopt},
    CodecInfo{"H263", true, nullopt, nullopt},
    CodecInfo{"H263-1998", true, nullopt, nullopt},
    CodecInfo{"H263-2000", true, nullopt, nullopt},
    CodecInfo{"H261", true, nullopt, nullopt},
    CodecInfo{"JPEG", true, nullopt, nullopt},
    CodecInfo{"CelB", true, nullopt, nullopt},
    CodecInfo{"nv", true, nullopt, nullopt},
    CodecInfo{"MPV", true, nullopt, nullopt},
    CodecInfo{"MP2T", true, nullopt, nullopt},
};

}  // namespace

// Returns the first matching entry; the pointer stays valid for the life of the program because
// the table is static.
const CodecInfo* find_codec(std::string_view encoding_name) {
    for (const auto& c : kCodecs) {
        if (ascii_iequals(c.name, encoding_name)) return &c;
    }
    return nullptr;
}

std::string_view canonical_codec_name(std::string_view encoding_name) {
    const CodecInfo* c = find_codec(encoding_name);
    // For an unknown name the result views the caller's own text, so it must not outlive that
    // text.
    return c ? c->name : encoding_name;
}

// Mode 30 repeats the table's iLBC default, while mode 20 gives 15200 bit/s at 20 ms. Any other
// mode, including 0, gives nothing rather than falling back to the default.
std::optional<CodecInfo> ilbc_mode(std::uint32_t mode) {
    if (mode == 20) return CodecInfo{"iLBC", false, 20, 15200};
    if (mode == 30) return CodecInfo{"iLBC", false, 30, 13330};
    return nullopt;
}

}  // namespace tessly::core
