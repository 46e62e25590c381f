#pragma once

#include <sys/socket.h>

namespace Platform {

// Whether a connection may go to `address` when the request is meant for the public internet: false
// for loopback, private (10/8, 172.16/12, 192.168/16), shared (100.64/10), link-local, multicast,
// unspecified and reserved IPv4 addresses, for IPv6 loopback, unspecified, link-local, site-local,
// unique-local and multicast addresses, for IPv4-mapped IPv6 addresses of any refused IPv4 address,
// and for every family other than IPv4 and IPv6.
bool isPublicAddress(const sockaddr* address);

}  // namespace Platform
