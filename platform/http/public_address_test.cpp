#include "platform/http/public_address.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

namespace platform::http {
namespace {

bool isPublic(const std::string& text) {
  sockaddr_storage storage{};
  if (text.find(':') != std::string::npos) {
    auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&storage);
    ipv6->sin6_family = AF_INET6;
    EXPECT_EQ(inet_pton(AF_INET6, text.c_str(), &ipv6->sin6_addr), 1) << text;
  } else {
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(&storage);
    ipv4->sin_family = AF_INET;
    EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &ipv4->sin_addr), 1) << text;
  }
  return isPublicAddress(reinterpret_cast<const sockaddr&>(storage));
}

TEST(PublicAddress, RefusesEveryNonPublicBlockAndAcceptsTheInternet) {
  const struct {
    const char* address;
    bool isPublic;
  } cases[] = {
      {"93.184.216.34", true},  {"8.8.8.8", true},           {"172.32.0.1", true},      {"100.128.0.1", true},
      {"127.0.0.1", false},     {"127.255.255.254", false},  {"10.1.2.3", false},       {"172.16.0.1", false},
      {"172.31.255.255", false}, {"192.168.1.1", false},     {"169.254.169.254", false}, {"100.64.0.1", false},
      {"0.0.0.0", false},       {"224.0.0.1", false},        {"255.255.255.255", false}, {"198.18.0.1", false},
      {"192.0.2.1", false},
      {"2606:4700::1111", true}, {"::1", false},             {"::", false},             {"fc00::1", false},
      {"fd12:3456::1", false},  {"fe80::1", false},          {"ff02::1", false},        {"2001:db8::1", false},
      {"::ffff:127.0.0.1", false}, {"::ffff:93.184.216.34", true}, {"64:ff9b::a00:1", false},
  };
  for (const auto& entry : cases) EXPECT_EQ(isPublic(entry.address), entry.isPublic) << entry.address;
}

}  // namespace
}  // namespace platform::http
