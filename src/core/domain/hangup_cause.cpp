/*
 * Maps HangupCause values to and from their FreeSWITCH names and numeric codes. A single constexpr
 * name table built with enum_names serves the name lookups in both directions, and its list of
 * values backs both the code lookup and the list of all causes. Log text is read with
 * parse_hangup_cause, a numeric code becomes a cause through hangup_cause_from_code, and
 * hangup_cause_name gives the text to print.
 */
#include "core/domain/hangup_cause.h"

#include <array>

#include "core/text/enum_names.h"

namespace tessly::core {

namespace {

// One pair per enumerator, written in ascending code order so that the values taken from it keep
// the order that all_hangup_causes promises. The code lookup scans only these values, so a cause
// left out of this list cannot be found by its code.
constexpr auto kNames = enum_names<HangupCause>({
    {HangupCause::NONE, "NONE"},
    {HangupCause::UNALLOCATED_NUMBER, "UNALLOCATED_NUMBER"},
    {HangupCause::NO_ROUTE_TRANSIT_NET, "NO_ROUTE_TRANSIT_NET"},
    {HangupCause::NO_ROUTE_DESTINATION, "NO_ROUTE_DESTINATION"},
    {HangupCause::CHANNEL_UNACCEPTABLE, "CHANNEL_UNACCEPTABLE"},
    {HangupCause::CALL_AWARDED_DELIVERED, "CALL_AWARDED_DELIVERED"},
    {HangupCause::NORMAL_CLEARING, "NORMAL_CLEARING"},
    {HangupCause::USER_BUSY, "USER_BUSY"},
    {HangupCause::NO_USER_RESPONSE, "NO_USER_RESPONSE"},
    {HangupCause::NO_ANSWER, "NO_ANSWER"},
    {HangupCause::SUBSCRIBER_ABSENT, "SUBSCRIBER_ABSENT"},
    {HangupCause::CALL_REJECTED, "CALL_REJECTED"},
    {HangupCause::NUMBER_CHANGED, "NUMBER_CHANGED"},
    {HangupCause::REDIRECTION_TO_NEW_DESTINATION, "REDIRECTION_TO_NEW_DESTINATION"},
    {HangupCause::EXCHANGE_ROUTING_ERROR, "EXCHANGE_ROUTING_ERROR"},
    {HangupCause::DESTINATION_OUT_OF_ORDER, "DESTINATION_OUT_OF_ORDER"},
    {HangupCause::INVALID_NUMBER_FORMAT, "INVALID_NUMBER_FORMAT"},
    {HangupCause::FACILITY_REJECTED, "FACILITY_REJECTED"},
    {HangupCause::RESPONSE_TO_STATUS_ENQUIRY, "RESPONSE_TO_STATUS_ENQUIRY"},
    {HangupCause::NORMAL_UNSPECIFIED, "NORMAL_UNSPECIFIED"},
    {HangupCause::NORMAL_CIRCUIT_CONGESTION, "NORMAL_CIRCUIT_CONGESTION"},
    {HangupCause::NETWORK_OUT_OF_ORDER, "NETWORK_OUT_OF_ORDER"},
    {HangupCause::NORMAL_TEMPORARY_FAILURE, "NORMAL_TEMPORARY_FAILURE"},
    {HangupCause::SWITCH_CONGESTION, "SWITCH_CONGESTION"},
    {HangupCause::ACCESS_INFO_DISCARDED, "ACCESS_INFO_DISCARDED"},
    {HangupCause::REQUESTED_CHAN_UNAVAIL, "REQUESTED_CHAN_UNAVAIL"},
    {HangupCause::PRE_EMPTED, "PRE_EMPTED"},
    {HangupCause::FACILITY_NOT_SUBSCRIBED, "FACILITY_NOT_SUBSCRIBED"},
    {HangupCause::OUTGOING_CALL_BARRED, "OUTGOING_CALL_BARRED"},
    {HangupCause::INCOMING_CALL_BARRED, "INCOMING_CALL_BARRED"},
    {HangupCause::BEARERCAPABILITY_NOTAUTH, "BEARERCAPABILITY_NOTAUTH"},
    {HangupCause::BEARERCAPABILITY_NOTAVAIL, "BEARERCAPABILITY_NOTAVAIL"},
    {HangupCause::SERVICE_UNAVAILABLE, "SERVICE_UNAVAILABLE"},
    {HangupCause::BEARERCAPABILITY_NOTIMPL, "BEARERCAPABILITY_NOTIMPL"},
    {HangupCause::CHAN_NOT_IMPLEMENTED, "CHAN_NOT_IMPLEMENTED"},
    {HangupCause::FACILITY_NOT_IMPLEMENTED, "FACILITY_NOT_IMPLEMENTED"},
    {HangupCause::SERVICE_NOT_IMPLEMENTED, "SERVICE_NOT_IMPLEMENTED"},
    {HangupCause::INVALID_CALL_REFERENCE, "INVALID_CALL_REFERENCE"},
    {HangupCause::INCOMPATIBLE_DESTINATION, "INCOMPATIBLE_DESTINATION"},
    {HangupCause::INVALID_MSG_UNSPECIFIED, "INVALID_MSG_UNSPECIFIED"},
    {HangupCause::MANDATORY_IE_MISSING, "MANDATORY_IE_MISSING"},
    {HangupCause::MESSAGE_TYPE_NONEXIST, "MESSAGE_TYPE_NONEXIST"},
    {HangupCause::WRONG_MESSAGE, "WRONG_MESSAGE"},
    {HangupCause::IE_NONEXIST, "IE_NONEXIST"},
    {HangupCause::INVALID_IE_CONTENTS, "INVALID_IE_CONTENTS"},
    {HangupCause::WRONG_CALL_STATE, "WRONG_CALL_STATE"},
    {HangupCause::RECOVERY_ON_TIMER_EXPIRE, "RECOVERY_ON_TIMER_EXPIRE"},
    {HangupCause::MANDATORY_IE_LENGTH_ERROR, "MANDATORY_IE_LENGTH_ERROR"},
    {HangupCause::PROTOCOL_ERROR, "PROTOCOL_ERROR"},
    {HangupCause::INTERWORKING, "INTERWORKING"},
    {HangupCause::SUCCESS, "SUCCESS"},
    {HangupCause::ORIGINATOR_CANCEL, "ORIGINATOR_CANCEL"},
    {HangupCause::CRASH, "CRASH"},
    {HangupCause::SYSTEM_SHUTDOWN, "SYSTEM_SHUTDOWN"},
    {HangupCause::LOSE_RACE, "LOSE_RACE"},
    {HangupCause::MANAGER_REQUEST, "MANAGER_REQUEST"},
    {HangupCause::BLIND_TRANSFER, "BLIND_TRANSFER"},
    {HangupCause::ATTENDED_TRANSFER, "ATTENDED_TRANSFER"},
    {HangupCause::ALLOTTED_TIMEOUT, "ALLOTTED_TIMEOUT"},
    {HangupCause::USER_CHALLENGE, "USER_CHALLENGE"},
    {HangupCause::MEDIA_TIMEOUT, "MEDIA_TIMEOUT"},
    {HangupCause::PICKED_OFF, "PICKED_OFF"},
    {HangupCause::USER_NOT_REGISTERED, "USER_NOT_REGISTERED"},
    {HangupCause::PROGRESS_TIMEOUT, "PROGRESS_TIMEOUT"},
    {HangupCause::INVALID_GATEWAY, "INVALID_GATEWAY"},
    {HangupCause::GATEWAY_DOWN, "GATEWAY_DOWN"},
    {HangupCause::INVALID_URL, "INVALID_URL"},
    {HangupCause::INVALID_PROFILE, "INVALID_PROFILE"},
    {HangupCause::NO_PICKUP, "NO_PICKUP"},
    {HangupCause::SRTP_READ_ERROR, "SRTP_READ_ERROR"},
    {HangupCause::BOWOUT, "BOWOUT"},
    {HangupCause::BUSY_EVERYWHERE, "BUSY_EVERYWHERE"},
    {HangupCause::DECLINE, "DECLINE"},
    {HangupCause::DOES_NOT_EXIST_ANYWHERE, "DOES_NOT_EXIST_ANYWHERE"},
    {HangupCause::NOT_ACCEPTABLE, "NOT_ACCEPTABLE"},
    {HangupCause::UNWANTED, "UNWANTED"},
    {HangupCause::NO_IDENTITY, "NO_IDENTITY"},
    {HangupCause::BAD_IDENTITY_INFO, "BAD_IDENTITY_INFO"},
    {HangupCause::UNSUPPORTED_CERTIFICATE, "UNSUPPORTED_CERTIFICATE"},
    {HangupCause::INVALID_IDENTITY, "INVALID_IDENTITY"},
    {HangupCause::STALE_DATE, "STALE_DATE"},
    {HangupCause::REJECT_ALL, "REJECT_ALL"},
});

// Computed at compile time. Both the code lookup and all_hangup_causes read it, so the span handed
// out refers to static storage and stays valid.
constexpr auto kAll = kNames.values();

}  // namespace

// Matching follows the name table, so only the spelling listed there is found.
std::optional<HangupCause> parse_hangup_cause(std::string_view name) {
    return kNames.parse(name);
}

// A HangupCause value with no row in the table, such as one made by casting an unlisted number,
// has an empty name. It is reported as NONE so the result is always printable text.
std::string_view hangup_cause_name(HangupCause cause) {
    const std::string_view name = kNames.name(cause);
    return name.empty() ? "NONE" : name;
}

// Scans the known causes instead of casting the number, so only listed codes come back. For
// example, 16 gives NORMAL_CLEARING, while 4, which falls between the listed codes 3 and 6, gives
// nothing.
std::optional<HangupCause> hangup_cause_from_code(std::uint16_t code) {
    for (HangupCause cause : kAll) {
        if (hangup_cause_code(cause) == code) return cause;
    }
    return std::nullopt;
}

std::span<const HangupCause> all_hangup_causes() {
    return kAll;
}

}  // namespace tessly::core
