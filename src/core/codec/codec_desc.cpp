/*
 * Splits a FreeSWITCH codec token on colons and checks the field count against the media kind. It
 * then converts the numeric fields into a CodecDesc, or returns a CodecError that describe turns
 * into a message. display prints a CodecDesc back with only the fields it holds.
 */
#include "core/codec/codec_desc.h"

#include <array>

#include "core/text/unsigned_number.h"

namespace tessly::core {

namespace {

// The largest token kept is an audio token with FreeSWITCH's extra field. Longer tokens are still
// counted so the error can report their real size, but only their first seven fields are stored.
constexpr std::size_t kMaxFields = 7;

// Codec fields are unsigned decimals, now and then written with a "+".
template <typename T>
std::optional<T> number(std::string_view field) {
    return parse_unsigned<T>(field, PlusSign::Allowed);
}

CodecError non_numeric(std::string_view label) {
    CodecError error;
    error.kind = CodecError::Kind::NonNumeric;
    error.label = label;
    return error;
}

}  // namespace

std::string describe(const CodecError& error) {
    switch (error.kind) {
        case CodecError::Kind::FieldCount:
            return std::to_string(error.field_count) + " fields is not a " +
                   std::string(media_kind_name(error.media)) + " codec token";
        case CodecError::Kind::NonNumeric:
            return "non-numeric " + std::string(error.label);
        case CodecError::Kind::EmptyName:
            break;
    }
    return "empty codec name";
}

std::variant<CodecDesc, CodecError> parse_codec_desc(std::string_view token, MediaKind media) {
    std::array<std::string_view, kMaxFields> fields{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = token.find(':', start);
        // When no colon is left, colon - start is huge and substr clamps it, so the last field
        // runs to the end. An empty token gives one empty field, so count is 1.
        const std::string_view field = token.substr(start, colon - start);
        if (count < kMaxFields) fields[count] = field;
        ++count;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }

    // For example, "PCMU:0:8000:20:64000:1" has 6 fields and passes as audio. "H264:102" has 2 and
    // passes only as video.
    const bool count_ok = media == MediaKind::Video ? count == 2 : (count == 6 || count == 7);
    if (!count_ok) {
        CodecError error;
        error.kind = CodecError::Kind::FieldCount;
        error.field_count = count;
        error.media = media;
        return error;
    }
    // The name is checked only after the count, so a token like ":0" refused for video reports the
    // count. A default CodecError has kind EmptyName.
    if (fields[0].empty()) return CodecError{};

    CodecDesc codec;
    const auto payload_type = number<std::uint8_t>(fields[1]);
    if (!payload_type) return non_numeric("payload type");
    codec.payload_type = *payload_type;
    if (media == MediaKind::Audio) {
        // FreeSWITCH 1.10 prints an extra field after the clock rate; it is skipped.
        const std::size_t skip = count == 7 ? 1 : 0;
        codec.clock_rate = number<std::uint32_t>(fields[2]);
        if (!codec.clock_rate) return non_numeric("clock rate");
        codec.ptime = number<std::uint32_t>(fields[3 + skip]);
        if (!codec.ptime) return non_numeric("ptime");
        codec.bitrate = number<std::uint32_t>(fields[4 + skip]);
        if (!codec.bitrate) return non_numeric("bitrate");
        codec.channels = number<std::uint8_t>(fields[5 + skip]);
        if (!codec.channels) return non_numeric("channels");
    }
    // Video codecs leave the four optionals empty, which display relies on to print just name and
    // payload type.
    codec.name = std::string(fields[0]);
    return codec;
}

std::string display(const CodecDesc& codec) {
    std::string out = codec.name;
    // payload_type is an 8-bit integer, and to_string prints it as a number, not as a character.
    out.append(":").append(std::to_string(codec.payload_type));
    if (codec.clock_rate) out.append(" ").append(std::to_string(*codec.clock_rate)).append("Hz");
    if (codec.ptime) out.append(" ").append(std::to_string(*codec.ptime)).append("ms");
    if (codec.bitrate) out.append(" ").append(std::to_string(*codec.bitrate)).append("b");
    if (codec.channels) out.append(" ").append(std::to_string(*codec.channels)).append("ch");
    return out;
}

}  // namespace tessly::core
