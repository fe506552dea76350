/*
 * Tests sip_call_ids, which collects the SIP Call-IDs found in an entry. It reads them from
 * sofia's receiving or sending invite lines, from set or export of exactly sip_call_id, and from
 * variable_sip_call_id, whether in a line or in the variables of a CHANNEL_DATA block. Each case
 * lists the ids expected. An empty list means none: "(null)", an empty value and a longer variable
 * name all give nothing.
 */
#include "core/session/sip_call_id.h"

#include <gtest/gtest.h>

#include "session_test_support.h"

namespace tessly::core {
namespace {

using testing::kA;
using testing::line_of;
using testing::make_entry;

TEST(SipCallId, WhereFreeSwitchLogsIt) {
    struct Case {
        std::string message;
        std::vector<std::string_view> ids;
    };
    const Case cases[] = {
        {"sofia/internal/1000@10.0.0.1:5060 receiving invite from 10.0.0.2:5060 version: "
         "1.10.12-release 64bit call-id: 4_749455938@172.20.10.11",
         {"4_749455938@172.20.10.11"}},
        {"sofia/external/+15550100 sending invite call-id: a84b4c76e66710@pbx",
         {"a84b4c76e66710@pbx"}},
        // An outgoing leg before sofia made its Call-ID.
        {"sofia/external/+15550100 sending invite call-id: (null)", {}},
        {"EXECUTE [depth=0] sofia/internal/1000@pbx set(sip_call_id=abc@host)", {"abc@host"}},
        {"EXECUTE [depth=0] sofia/internal/1000@pbx export(sip_call_id=abc@host)", {"abc@host"}},
        {"EXECUTE [depth=0] sofia/internal/1000@pbx set(sip_call_id_x=abc@host)", {}},
        {"EXECUTE [depth=0] sofia/internal/1000@pbx set(sip_call_id=)", {}},
        {"variable_sip_call_id: [abc@host]", {"abc@host"}},
        {"variable_sip_from_user: [1000]", {}},
    };
    for (const Case& c : cases) {
        const LogEntry entry = make_entry(line_of(kA, c.message));
        EXPECT_EQ(sip_call_ids(entry), c.ids) << c.message;
    }
}

TEST(SipCallId, ChannelDataDump) {
    LogEntry entry = make_entry(line_of(kA, "CHANNEL_DATA:"));
    // The block gets its fields first, then its variables. The Call-ID is found among the
    // variables, and the Channel-Name field adds none.
    entry.block = ChannelDataBlock{
        {{"Channel-Name", "sofia/internal/1000@pbx"}},
        {{"variable_sip_from_user", "1000"}, {"variable_sip_call_id", "xyz@10.0.0.1"}}};
    EXPECT_EQ(sip_call_ids(entry), std::vector<std::string_view>{"xyz@10.0.0.1"});
}

}  // namespace
}  // namespace tessly::core
