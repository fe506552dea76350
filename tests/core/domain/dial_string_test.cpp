/*
 * Checks `parse_dial_string`, which splits a dial string into variables for all legs in braces,
 * failover groups separated by "|", simultaneous legs separated by ",", and per-leg bracket blocks
 * before each endpoint. A string with an unbalanced brace or bracket gives no parse. `show`
 * flattens each parse into one line so a table of texts can be compared. Further tests cover
 * `leg_variable` lookup, `describe_endpoint`'s split of an endpoint into parts, large and deeply
 * nested input, and every bridge() argument found in two corpus logs.
 */
#include "core/domain/dial_string.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/domain/array_value.h"

namespace tessly::core {
namespace {

// One line per parse: {name=value} per variable for all legs, then the
// groups joined by " | ", their legs by " , ", each leg as [name=value]...
// followed by its rendered endpoint.
std::string show(const std::optional<DialString>& dial) {
    if (!dial) return "<none>";
    std::string out;
    for (const auto& v : dial->variables) out += "{" + v.name + "=" + v.value + "}";
    for (std::size_t g = 0; g < dial->groups.size(); ++g) {
        // A space separates the all-legs variables from the first group only when any were
        // written, so "{a=b}" with no groups prints as just "{a=b}".
        out += g ? " | " : (out.empty() ? "" : " ");
        for (std::size_t l = 0; l < dial->groups[g].legs.size(); ++l) {
            const DialLeg& leg = dial->groups[g].legs[l];
            if (l) out += " , ";
            for (const auto& v : leg.variables) out += "[" + v.name + "=" + v.value + "]";
            // The leg's bracket blocks are printed here, so `render_endpoint` must give only the
            // endpoint; the corpus test checks this.
            out += render_endpoint(leg);
        }
    }
    return out;
}

struct Case {
    const char* text;
    const char* parsed;
};

TEST(DialString, ParsesFreeSwitchDialStrings) {
    // Separators inside "${...}", quotes or a backslash escape do not split. "^^:" switches the
    // item separator to ":", so "a=1,2" stays one value. A "|" inside brackets stays in the value.
    // A leg with variables but no endpoint is dropped, so "[a=b]" prints as "". The brackets of
    // "[::1]" balance and are kept, while a stray "]" fails.
    const Case cases[] = {
        {"sofia/gateway/gw/123", "sofia/gateway/gw/123"},
        {"user/1000@example.com", "user/1000@example.com"},
        {"  user/1000@pbx  ", "user/1000@pbx"},
        // failover groups and simultaneous legs
        {"user/1000@pbx|user/1001@pbx", "user/1000@pbx | user/1001@pbx"},
        {"user/1000@pbx,user/1001@pbx", "user/1000@pbx , user/1001@pbx"},
        {"a/1,b/2|c/3", "a/1 , b/2 | c/3"},
        {"{group=true,leg_timeout=30,ignore_early_media=true}user/1000@${domain_name}|"
         "user/1001@${domain_name}",
         "{group=true}{leg_timeout=30}{ignore_early_media=true} user/1000@${domain_name} | "
         "user/1001@${domain_name}"},
        // per-leg variables, several blocks, blanks between legs
        {"[leg_timeout=10,presence_id=1000@pbx]sofia/internal/1000@10.0.0.1, [a=1][b=2]user/2",
         "[leg_timeout=10][presence_id=1000@pbx]sofia/internal/1000@10.0.0.1 , [a=1][b=2]user/2"},
        {"{origination_uuid=U}sofia/gateway/gw/123|sofia/gateway/gw2/123",
         "{origination_uuid=U} sofia/gateway/gw/123 | sofia/gateway/gw2/123"},
        // nested braces in values and endpoints stay whole
        {"{a=${cond(${x} == 1 ? b,c : d)}}user/${dialed_extension}@${domain_name}",
         "{a=${cond(${x} == 1 ? b,c : d)}} user/${dialed_extension}@${domain_name}"},
        {"[sip_h_X=${sofia_contact(1000@${domain_name})}]loopback/app=voicemail:default pbx 1001",
         "[sip_h_X=${sofia_contact(1000@${domain_name})}]loopback/app=voicemail:default pbx 1001"},
        // quoting and escaped separators
        {"{a='x,y',b=z}user/1", "{a=x,y}{b=z} user/1"},
        {"{a=x\\,y}user/1\\,2|user/3", "{a=x,y} user/1,2 | user/3"},
        {"{^^:a=1,2:b=3}user/1", "{a=1,2}{b=3} user/1"},
        {"[a=1|2]user/1", "[a=1|2]user/1"},
        // ARRAY:: values keep their "|:" separators inside the braces
        {"{sip_h=ARRAY::X-A: 1|:X-B: 2}user/1", "{sip_h=ARRAY::X-A: 1|:X-B: 2} user/1"},
        // items without "=" are skipped, empty legs and groups dropped
        {"{novalue,a=b}user/1,,|", "{a=b} user/1"},
        {"{a=b}", "{a=b}"},
        {"", ""},
        {"[a=b]", ""},
        {"sofia/internal/1000@[::1]:5060", "sofia/internal/1000@[::1]:5060"},
        // as the log generator writes them
        {"{origination_uuid=83f8a3b4-8e31-428a-b61c-d21f7de52d05}user/1001@pbx.example.com",
         "{origination_uuid=83f8a3b4-8e31-428a-b61c-d21f7de52d05} user/1001@pbx.example.com"},
        {"sofia/gateway/carrier/$1", "sofia/gateway/carrier/$1"},
        {"loopback/9664", "loopback/9664"},
        // unbalanced brackets and braces: no parse
        {"{a=b", "<none>"},
        {"{a={b}user/1", "<none>"},
        {"[a=b user/1", "<none>"},
        {"user/1,[a=b user/2", "<none>"},
        {"user/${x", "<none>"},
        {"{a=b}}user/1", "<none>"},
        {"user/1]", "<none>"},
    };
    // Streaming the text names the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(show(parse_dial_string(c.text)), c.parsed) << c.text;
    }
}

// A leg's own value wins over the all-legs one, names match ignoring case, and an unset name gives
// an empty result.
TEST(DialString, LegVariableFallsBackToVariablesForAllLegs) {
    auto dial = parse_dial_string("{origination_uuid=U,x=1}[origination_uuid=V]a/1,b/2");
    ASSERT_TRUE(dial);
    const auto& legs = dial->groups.at(0).legs;
    EXPECT_EQ(leg_variable(*dial, legs.at(0), "origination_uuid"), "V");
    EXPECT_EQ(leg_variable(*dial, legs.at(1), "origination_uuid"), "U");
    EXPECT_EQ(leg_variable(*dial, legs.at(1), "ORIGINATION_UUID"), "U");
    EXPECT_FALSE(leg_variable(*dial, legs.at(1), "presence_id"));
}

// For sofia, the second segment is the profile; when it is "gateway", the third is the gateway
// name. The text after "@" becomes the domain. For loopback, only the first segment is the
// destination and the rest is dropped. skinny keeps "internal/1905" whole. Text without "/" has no
// technology and is all destination.
TEST(DialString, DescribesEndpoints) {
    struct EndpointCase {
        const char* text;
        const char* technology;
        const char* profile;
        const char* gateway;
        const char* destination;
        const char* domain;
    };
    const EndpointCase cases[] = {
        {"sofia/gateway/carrier/+15551234", "sofia", "gateway", "carrier", "+15551234", ""},
        {"sofia/internal/1000@10.0.0.1:5060", "sofia", "internal", "", "1000", "10.0.0.1:5060"},
        {"user/1000@pbx.example.com", "user", "", "", "1000", "pbx.example.com"},
        {"loopback/9999/default/XML", "loopback", "", "", "9999", ""},
        {"skinny/internal/1905", "skinny", "", "", "internal/1905", ""},
        {"error/user_busy", "error", "", "", "user_busy", ""},
        {"nothing", "", "", "", "nothing", ""},
    };
    for (const auto& c : cases) {
        DialEndpoint e = describe_endpoint(c.text);
        EXPECT_EQ(e.technology, c.technology) << c.text;
        EXPECT_EQ(e.profile, c.profile) << c.text;
        EXPECT_EQ(e.gateway, c.gateway) << c.text;
        EXPECT_EQ(e.destination, c.destination) << c.text;
        EXPECT_EQ(e.domain, c.domain) << c.text;
    }
}

// 10000 items joined by "|:", once in the all-legs block and once in a leg block. Both values must
// come back whole and count 10000 items.
TEST(DialString, HugeArrayValueParsesInOnePass) {
    std::string items;
    for (int i = 0; i < 10000; ++i)
        items += (i ? "|:" : "") + std::string("sip_h_X-") + std::to_string(i);
    std::string text = "{v=ARRAY::" + items + "}[w=ARRAY::" + items + "]user/1";
    auto dial = parse_dial_string(text);
    ASSERT_TRUE(dial);
    ASSERT_EQ(dial->variables.size(), 1u);
    EXPECT_EQ(array_item_count(dial->variables[0].value), 10000u);
    EXPECT_EQ(parse_array_value(dial->groups.at(0).legs.at(0).variables.at(0).value)->size(),
              10000u);
}

// 100000 unclosed braces or brackets must fail without crashing. Each "u/1,|" adds a group with
// the leg u/1; the empty leg after "," and the empty group after the last "|" are dropped, leaving
// exactly 20000 groups.
TEST(DialString, DeepNestingAndLongInputDoNotCrash) {
    std::string deep(100000, '{');
    EXPECT_FALSE(parse_dial_string(deep));
    EXPECT_FALSE(parse_dial_string(std::string(100000, '[')));
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "u/1,|";
    auto dial = parse_dial_string(many);
    ASSERT_TRUE(dial);
    EXPECT_EQ(dial->groups.size(), 20000u);
}

// Every bridge() in the real logs parses, and its legs render to the
// endpoints as written there, without the variable blocks.
TEST(DialString, RealBridgeDataRoundTrips) {
    // Read from `TESSLY_CORPUS`. If a file is missing, the whole test is skipped.
    const char* files[] = {"01-fs-kam-pbx-calls-1.10.12.log",
                           "06-powermedia-2012-skinny-loopback.log"};
    int seen = 0;
    for (const char* name : files) {
        std::ifstream in(std::string(TESSLY_CORPUS) + "/" + name);
        if (!in) GTEST_SKIP() << "corpus file missing: " << name;
        std::string line;
        while (std::getline(in, line)) {
            std::size_t at = line.find(" bridge(");
            // A line counts only if it has " bridge(" and ends with ")". Since `find` succeeded,
            // the line is not empty when `back()` runs.
            if (at == std::string::npos || line.back() != ')') continue;
            // The text between the 8 characters of " bridge(" and the final ")". For example, in
            // "x bridge(a/1)", at is 1 and the size is 13, giving `substr(9, 3)`, which is "a/1".
            std::string data = line.substr(at + 8, line.size() - at - 9);
            auto dial = parse_dial_string(data);
            ASSERT_TRUE(dial) << data;
            ASSERT_FALSE(dial->groups.empty()) << data;
            for (const auto& group : dial->groups) {
                for (const auto& leg : group.legs) {
                    std::string endpoint = render_endpoint(leg);
                    EXPECT_NE(data.find(endpoint), std::string::npos) << data;
                    EXPECT_FALSE(describe_endpoint(endpoint).technology.empty()) << data;
                    EXPECT_NE(endpoint.front(), '{') << data;
                    EXPECT_NE(endpoint.front(), '[') << data;
                    EXPECT_EQ(endpoint.find_first_of(",|"), std::string::npos) << data;
                }
            }
            ++seen;
        }
    }
    // Requiring more than 10 bridges keeps the test from passing when too few lines match.
    EXPECT_GT(seen, 10);
}

}  // namespace
}  // namespace tessly::core
