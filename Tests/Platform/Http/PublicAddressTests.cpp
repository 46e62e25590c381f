#include "Platform/Http/PublicAddress.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <string>

namespace {

bool publicAddress(const std::string& text) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    if (inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1) {
        return Platform::isPublicAddress(reinterpret_cast<const sockaddr*>(&v4));
    }
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    if (inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) != 1) ADD_FAILURE() << "not an address: " << text;
    return Platform::isPublicAddress(reinterpret_cast<const sockaddr*>(&v6));
}

TEST(PublicAddressTests, RefusesEveryAddressThatIsNotOnThePublicInternet) {
    const struct {
        const char* address;
        bool isPublic;
    } cases[] = {
        {"93.184.216.34", true},   {"8.8.8.8", true},          {"100.63.255.255", true}, {"100.128.0.0", true},
        {"172.15.255.255", true},  {"172.32.0.0", true},        {"192.167.255.255", true}, {"223.255.255.255", true},
        {"0.0.0.0", false},        {"0.1.2.3", false},          {"127.0.0.1", false},      {"127.255.255.254", false},
        {"10.0.0.1", false},       {"172.16.0.1", false},       {"172.31.255.255", false}, {"192.168.1.1", false},
        {"100.64.0.1", false},     {"100.127.255.255", false},  {"169.254.169.254", false}, {"224.0.0.1", false},
        {"239.255.255.250", false}, {"255.255.255.255", false},
        {"2606:2800:220:1::", true}, {"2001:4860:4860::8888", true}, {"::ffff:93.184.216.34", true},
        {"::", false},             {"::1", false},              {"fe80::1", false},        {"febf::1", false},
        {"fec0::1", false},        {"fc00::1", false},          {"fd12:3456::1", false},   {"ff02::1", false},
        {"::ffff:127.0.0.1", false}, {"::ffff:10.1.2.3", false}, {"::ffff:192.168.0.1", false},
        {"::ffff:169.254.1.1", false}, {"::ffff:0.0.0.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(publicAddress(c.address), c.isPublic) << c.address;
}

TEST(PublicAddressTests, RefusesOtherFamiliesAndNothing) {
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    EXPECT_FALSE(Platform::isPublicAddress(reinterpret_cast<const sockaddr*>(&local)));
    EXPECT_FALSE(Platform::isPublicAddress(nullptr));
}

}  // namespace
