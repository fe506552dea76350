// The XML dialplan's trace: Processing lines and the Dialplan: condition checks.
#include "switch_text.h"

namespace loggen {

namespace {

struct Rule {
    string_view name;
    string_view regex;
    bool (*matches)(string_view dest);
};

bool never(string_view) {
    return false;
}
bool is_conference(string_view d) {
    return d.size() == 4 && d.substr(0, 2) == "30";
}
bool is_moh(string_view d) {
    return d == "9664";
}
bool is_echo(string_view d) {
    return d == "9196";
}
bool is_ivr(string_view d) {
    return d == "5000";
}
bool is_local(string_view d) {
    return d.size() == 4 && d.substr(0, 2) == "10" && d[2] <= '1';
}
bool is_pstn(string_view d) {
    return d.size() == 12 && d.substr(0, 2) == "+1";
}

constexpr std::array<Rule, 17> kDefaultRules = {{
    {"global-intercept", "^886$", never},
    {"group-intercept", "^\\*8$", never},
    {"intercept-ext", "^\\*\\*(\\d+)$", never},
    {"redial", "^(redial|870)$", never},
    {"snom-demo-2", "^9001$", never},
    {"snom-demo-1", "^9000$", never},
    {"eavesdrop", "^88(\\d{4})$|^\\*0(.*)$", never},
    {"call_return", "^\\*69$|^869$|^lcr$", never},
    {"del-group", "^80(\\d{2})$", never},
    {"add-group", "^81(\\d{2})$", never},
    {"extension-intercom", "^8(10[01][0-9])$", never},
    {"nb_conferences", "^(30\\d{2})$", is_conference},
    {"hold_music", "^9664$", is_moh},
    {"echo", "^9196$", is_echo},
    {"ivr_demo", "^5000$", is_ivr},
    {"Local_Extension", "^(10[01][0-9])$", is_local},
    {"outbound_carrier", "^(?:\\+1)?(\\d{10})$", is_pstn},
}};

}  // namespace

void processing(Generator& g, Call& c, Leg& l, string_view caller, string_view dest,
                string_view ctx) {
    g.log.full(l.uuid, Level::Info, "mod_dialplan_xml.c:639", "Processing ", Tainted{c.caller_name},
               " <", caller, ">->", dest, " in context ", ctx);
}

// Routing of a leg through the default context up to the extension that takes dest; the
// actions are written as the dialplan traces them.
void route_default(Generator& g, Call& c, Leg& l, string_view caller, string_view dest,
                   const std::vector<Action>& actions, bool with_sdp) {
    processing(g, c, l, caller, dest, "default");
    dp(g, l, "parsing [default->unloop] continue=false");
    dp(g, l, "Regex (PASS) [unloop] ${unroll_loops}(true) =~ /^true$/ break=on-false");
    dp(g, l, "Regex (FAIL) [unloop] ${sip_looped_call}() =~ /^true$/ break=on-false");
    dp(g, l, "parsing [default->tod_example] continue=true");
    dp(g, l, "Date/Time Match (FAIL) [tod_example] break=on-false");
    dp(g, l, "parsing [default->holiday_example] continue=true");
    dp(g, l, "Date/TimeMatch (FAIL) [holiday_example] break=on-false");
    dp(g, l, "parsing [default->global] continue=true");
    dp(g, l, "Regex (FAIL) [global] ${call_debug}(false) =~ /^true$/ break=never");
    if (with_sdp) {
        // A condition on a multi-line variable: the value's lines follow with the UUID prefix.
        dp(g, l, "Regex (FAIL) [global] ${switch_r_sdp}(v=0");
        g.log.pre(l.uuid, "o=- 20000 20000 IN IP4 ", l.remote_ip);
        g.log.pre(l.uuid, "s=SDP data");
        g.log.pre(l.uuid, "c=IN IP4 ", l.remote_ip);
        g.log.pre(l.uuid, "t=0 0");
        g.log.pre(l.uuid, "m=audio ", l.remote_port, " RTP/AVP 9 0 8 101");
        g.log.pre(l.uuid, "a=rtpmap:101 telephone-event/8000");
        g.log.pre(l.uuid, "a=ptime:20");
        g.log.pre(l.uuid, ") =~ /(AES_CM_128_HMAC_SHA1_32|AES_CM_128_HMAC_SHA1_80)/ break=never");
    }
    dp(g, l, "Absolute Condition [global]");
    dp(g, l, "Action hash(insert/${domain_name}-spymap/${caller_id_number}/${uuid})");
    dp(g, l, "Action export(RFC2822_DATE=${strftime(%a, %d %b %Y %T %z)})");
    for (const Rule& r : kDefaultRules) {
        dp(g, l, "parsing [default->", r.name, "] continue=false");
        const bool pass = r.matches(dest);
        dp(g, l, pass ? "Regex (PASS) [" : "Regex (FAIL) [", r.name, "] destination_number(", dest,
           ") =~ /", r.regex, "/ break=on-false");
        if (pass) break;
    }
    for (const Action& a : actions) dp(g, l, "Action ", a.app, '(', a.raw, ')');
    routing_to_execute(g, l);
    exec(g, l, 0, "hash", "insert/", kDomain, "-spymap/", caller, "/", l.uuid);
    exec_export(g, l, "RFC2822_DATE", rfc2822(g.log.now()));
}

void route_public(Generator& g, Call& c, Leg& l, string_view caller, string_view did,
                  string_view target) {
    processing(g, c, l, caller, did, "public");
    dp(g, l, "parsing [public->unloop] continue=false");
    dp(g, l, "Regex (PASS) [unloop] ${unroll_loops}(true) =~ /^true$/ break=on-false");
    dp(g, l, "Regex (FAIL) [unloop] ${sip_looped_call}() =~ /^true$/ break=on-false");
    dp(g, l, "parsing [public->outside_call] continue=true");
    dp(g, l, "Absolute Condition [outside_call]");
    dp(g, l, "Action set(outside_call=true)");
    dp(g, l, "Action export(RFC2822_DATE=${strftime(%a, %d %b %Y %T %z)})");
    dp(g, l, "parsing [public->call_debug] continue=true");
    dp(g, l, "Regex (FAIL) [call_debug] ${call_debug}(false) =~ /^true$/ break=never");
    dp(g, l, "parsing [public->public_did] continue=false");
    dp(g, l, "Regex (PASS) [public_did] destination_number(", did,
       ") =~ /^(\\+1\\d{10})$/ break=on-false");
    dp(g, l, "Action set(domain_name=$${domain})");
    dp(g, l, "Action transfer(", target, " XML default)");
    routing_to_execute(g, l);
    exec_set(g, l, "outside_call", "true");
    exec_export(g, l, "RFC2822_DATE", rfc2822(g.log.now()));
    exec_set(g, l, "domain_name", kDomain);
    exec(g, l, 0, "transfer", target, " XML default");
    g.log.full(l.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", l.name, " to XML[", target,
               "@default]");
    change(g, l, "switch_ivr.c:2203", "CS_EXECUTE", "CS_ROUTING");
    state(g, l, "switch_core_state_machine.c:647", "EXECUTE", true);
    running(g, l, "CS_ROUTING");
    state(g, l, "switch_core_state_machine.c:640", "ROUTING");
    endpoint(g, l, "ROUTING");
    standard(g, l, "switch_core_state_machine.c:230", "ROUTING");
}

}  // namespace loggen
