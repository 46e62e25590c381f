#include "Platform/Http/PublicAddress.hpp"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace Platform {

namespace {

bool isPublicIpv4(std::uint32_t address) {
    const auto within = [address](std::uint32_t network, int bits) {
        const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
        return (address & mask) == network;
    };
    return !(within(0x00000000, 8)       // "this network", 0.0.0.0 among it
             || within(0x0A000000, 8)    // private
             || within(0x64400000, 10)   // shared address space of carrier-grade NAT
             || within(0x7F000000, 8)    // loopback
             || within(0xA9FE0000, 16)   // link-local
             || within(0xAC100000, 12)   // private
             || within(0xC0A80000, 16)   // private
             || within(0xE0000000, 4)    // multicast
             || within(0xF0000000, 4));  // reserved, the broadcast address among it
}

}  // namespace

bool isPublicAddress(const sockaddr* address) {
    if (address == nullptr) return false;
    if (address->sa_family == AF_INET) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        return isPublicIpv4(ntohl(v4.sin_addr.s_addr));
    }
    if (address->sa_family != AF_INET6) return false;
    sockaddr_in6 v6{};
    std::memcpy(&v6, address, sizeof v6);
    const unsigned char* b = v6.sin6_addr.s6_addr;
    bool zeroesBefore10 = true;
    for (int i = 0; i < 10; ++i) zeroesBefore10 = zeroesBefore10 && b[i] == 0;
    if (zeroesBefore10 && b[10] == 0xFF && b[11] == 0xFF) {  // ::ffff:a.b.c.d
        const std::uint32_t v4 = (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) |
                                 (std::uint32_t{b[14]} << 8) | std::uint32_t{b[15]};
        return isPublicIpv4(v4);
    }
    bool allZero = true;
    for (int i = 0; i < 15; ++i) allZero = allZero && b[i] == 0;
    if (allZero && (b[15] == 0 || b[15] == 1)) return false;  // :: and ::1
    if (b[0] == 0xFF) return false;                           // ff00::/8 multicast
    if ((b[0] & 0xFE) == 0xFC) return false;                  // fc00::/7 unique-local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;  // fe80::/10 link-local
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) return false;  // fec0::/10 site-local
    return true;
}

}  // namespace Platform
