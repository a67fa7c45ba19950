#pragma once
// Whether a socket address is one of the public internet: not loopback, private, link-local, carrier-
// grade NAT, multicast, broadcast, unspecified, documentation or otherwise reserved. IPv4 addresses
// carried in IPv6 (mapped, NAT64) are judged by the IPv4 address they carry.
#include <sys/socket.h>

namespace platform::http {

bool isPublicAddress(const sockaddr& address);

}  // namespace platform::http
