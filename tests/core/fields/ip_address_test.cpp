/*
 * Tests is_ipv4_address and is_ipv6_address against the system's inet_pton, taken as the
 * reference. For every text, each function must accept it exactly when inet_pton accepts it with
 * the matching family. The texts come from three sources: a full grid of dotted octet texts,
 * hand-picked channel hosts and odd strings, and single-byte mutations of valid addresses plus
 * random strings drawn from a fixed seed.
 */
#include "core/fields/ip_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tessly::core {
namespace {

// The system's own answer, the one the address tests must agree with.
bool system_reads(int family, const std::string& text) {
    // Sized for an IPv6 address, the larger of the two, so one buffer serves both families.
    unsigned char out[sizeof(struct in6_addr)];
    // inet_pton returns 1 only when the text is a valid address of that family.
    return inet_pton(family, text.c_str(), out) == 1;
}

void expect_same_as_system(const std::string& text) {
    EXPECT_EQ(is_ipv4_address(text), system_reads(AF_INET, text)) << '"' << text << '"';
    EXPECT_EQ(is_ipv6_address(text), system_reads(AF_INET6, text)) << '"' << text << '"';
}

TEST(IpAddress, DottedQuadsAsTheSystemReadsThem) {
    // Every way of joining three to five of these octet texts: leading zeros,
    // values past 255, empty and overlong octets.
    const std::vector<std::string> octets = {"",   "0",   "00",  "01",  "1",   "9",   "10",
                                             "99", "100", "199", "255", "256", "300", "1000"};
    // 14 octet texts joined into three, four or five parts give 14^3 + 3 × 14^4 = 117992 texts,
    // and each is checked with both functions.
    for (const auto& a : octets)
        for (const auto& b : octets)
            for (const auto& c : octets) {
                expect_same_as_system(a + "." + b + "." + c);
                for (const auto& d : octets) {
                    expect_same_as_system(a + "." + b + "." + c + "." + d);
                    // A trailing dot and a fifth part, which no dotted quad holds.
                    expect_same_as_system(a + "." + b + "." + c + "." + d + ".");
                    expect_same_as_system(a + "." + b + "." + c + "." + d + ".1");
                }
            }
}

TEST(IpAddress, ChannelHostsAndOddTexts) {
    const std::vector<std::string> texts = {"10.0.0.1",
                                            "10.0.0.1:5060",
                                            "198.51.100.20",
                                            "[::1]",
                                            "::1",
                                            "::",
                                            ":",
                                            "1:",
                                            "2001:db8::1",
                                            "2001:db8::1:5060",
                                            "::ffff:10.0.0.1",
                                            "::ffff:10.0.0.1:5060",
                                            "1.2.3.4::",
                                            "fe80::1%eth0",
                                            "example.com",
                                            "sip.example.com:5060",
                                            "1:2:3:4:5:6:7:8",
                                            "1:2:3:4:5:6:7:8:9",
                                            "1:2:3:4:5:6:1.2.3.4",
                                            "12345::",
                                            "g::1",
                                            "1.2.3.4 ",
                                            std::string(60, ':')};
    // The list covers brackets, ports, a "%" zone suffix, an embedded IPv4 tail, too many groups,
    // a trailing space and a run of 60 colons.
    for (const auto& text : texts) expect_same_as_system(text);
    // A NUL ends the text for inet_pton; here it is a byte that no address holds.
    EXPECT_FALSE(is_ipv4_address(std::string_view("1.2.3.4\0", 8)));
    EXPECT_FALSE(is_ipv6_address(std::string_view("::1\0", 4)));
}

// Valid addresses with one byte changed, removed or added, and short random
// texts of address characters.
TEST(IpAddress, MutatedAddressesAsTheSystemReadsThem) {
    const std::string alphabet = "0123456789abcdefABCDEFg.:[]% ";
    // Seed 8 makes the mutations and random texts the same on every run.
    std::mt19937 random(8);
    auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    for (const std::string& seed :
         std::vector<std::string>{"10.0.0.1", "255.255.255.255", "2001:db8::1", "::ffff:1.2.3.4",
                                  "fe80::1:2:3:4", "1:2:3:4:5:6:7:8", "::"}) {
        // i runs up to seed.size() so that a byte can also be inserted at the end; replacing and
        // erasing need i below the size.
        for (std::size_t i = 0; i <= seed.size(); ++i) {
            for (char c : alphabet) {
                std::string changed = seed, inserted = seed;
                inserted.insert(i, 1, c);
                expect_same_as_system(inserted);
                if (i == seed.size()) continue;
                changed[i] = c;
                expect_same_as_system(changed);
            }
            if (i < seed.size()) expect_same_as_system(std::string(seed).erase(i, 1));
        }
    }
    for (int n = 0; n < 20000; ++n) {
        // Lengths run from 0 to 19, so the empty text is among them.
        std::string text(random() % 20, ' ');
        for (char& c : text) c = pick();
        expect_same_as_system(text);
    }
}

}  // namespace
}  // namespace tessly::core
