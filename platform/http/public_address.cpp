#include "platform/http/public_address.hpp"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace platform::http {
namespace {

struct Ipv4Block {
  std::uint32_t network;
  int prefix;
};

// Every IPv4 block that is not the public internet's.
constexpr std::array<Ipv4Block, 15> kNonPublicIpv4{{
    {0x00000000, 8},   // "this network"
    {0x0A000000, 8},   // private
    {0x64400000, 10},  // carrier-grade NAT
    {0x7F000000, 8},   // loopback
    {0xA9FE0000, 16},  // link-local
    {0xAC100000, 12},  // private
    {0xC0000000, 24},  // protocol assignments
    {0xC0000200, 24},  // documentation
    {0xC0586300, 24},  // 6to4 relay anycast
    {0xC0A80000, 16},  // private
    {0xC6120000, 15},  // benchmarking
    {0xC6336400, 24},  // documentation
    {0xCB007100, 24},  // documentation
    {0xE0000000, 4},   // multicast
    {0xF0000000, 4},   // reserved and broadcast
}};

bool isPublicIpv4(std::uint32_t address) {
  for (const Ipv4Block& block : kNonPublicIpv4) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.prefix);
    if ((address & mask) == block.network) return false;
  }
  return true;
}

std::uint32_t ipv4At(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

bool startsWith(const unsigned char* bytes, std::initializer_list<unsigned char> prefix) {
  return std::memcmp(bytes, prefix.begin(), prefix.size()) == 0;
}

bool isPublicIpv6(const unsigned char* bytes) {
  static constexpr unsigned char kZeros[12] = {};
  // Unspecified, loopback and the deprecated IPv4-compatible form all begin with 96 zero bits.
  if (std::memcmp(bytes, kZeros, 12) == 0) return false;
  if (startsWith(bytes, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF})) return isPublicIpv4(ipv4At(bytes + 12));
  if (startsWith(bytes, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0})) return isPublicIpv4(ipv4At(bytes + 12));
  if ((bytes[0] & 0xFE) == 0xFC) return false;                          // unique local
  if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) return false;     // link-local
  if (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0xC0) return false;     // site-local (deprecated)
  if (bytes[0] == 0xFF) return false;                                   // multicast
  if (startsWith(bytes, {0x20, 0x01, 0x0D, 0xB8})) return false;        // documentation
  return true;
}

}  // namespace

bool isPublicAddress(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &address, sizeof ipv4);
    return isPublicIpv4(ntohl(ipv4.sin_addr.s_addr));
  }
  if (address.sa_family == AF_INET6) {
    sockaddr_in6 ipv6{};
    std::memcpy(&ipv6, &address, sizeof ipv6);
    return isPublicIpv6(ipv6.sin6_addr.s6_addr);
  }
  return false;
}

}  // namespace platform::http
