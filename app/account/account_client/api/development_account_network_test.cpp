#include "app/account/account_client/api/development_account_network.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/environment.hpp"

namespace wayfern {
namespace {

const std::string kConnectTo = kDevelopmentAccountConnectToVariable;
const std::string kAuthority = kDevelopmentAccountCertificateAuthorityVariable;

// A file that exists, by its absolute path.
std::string existingFile() { return std::filesystem::canonical("/proc/self/exe").string(); }

TEST(DevelopmentAccountNetwork, ReadsBothVariablesAndRefusesMalformedValuesByName) {
  struct Case {
    const char* name;
    std::map<std::string, std::string, std::less<>> variables;
    std::vector<std::string> connectTo;
    std::optional<std::string> authority;
    std::optional<std::string> refusalNaming;
  };
  const Case cases[] = {
      {"neither", {}, {}, std::nullopt, std::nullopt},
      {"both", {{kConnectTo, "example.invalid:443:127.0.0.1:8443"}, {kAuthority, existingFile()}},
       {"example.invalid:443:127.0.0.1:8443"}, existingFile(), std::nullopt},
      {"IPv6 loopback", {{kConnectTo, "example.invalid:443:[::1]:8443"}}, {"example.invalid:443:[::1]:8443"}, std::nullopt,
       std::nullopt},
      {"authority alone", {{kAuthority, existingFile()}}, {}, existingFile(), std::nullopt},
      {"not loopback", {{kConnectTo, "example.invalid:443:192.0.2.1:8443"}}, {}, std::nullopt, kConnectTo},
      {"no target port", {{kConnectTo, "example.invalid:443:127.0.0.1"}}, {}, std::nullopt, kConnectTo},
      {"port zero", {{kConnectTo, "example.invalid:443:127.0.0.1:0"}}, {}, std::nullopt, kConnectTo},
      {"port too large", {{kConnectTo, "example.invalid:443:127.0.0.1:65536"}}, {}, std::nullopt, kConnectTo},
      {"empty entry", {{kConnectTo, ""}}, {}, std::nullopt, kConnectTo},
      {"relative authority", {{kAuthority, "ca.pem"}}, {}, std::nullopt, kAuthority},
      {"missing authority", {{kAuthority, "/nonexistent/ca.pem"}}, {}, std::nullopt, kAuthority},
  };
  for (const auto& c : cases) {
    const auto network = developmentAccountNetwork(platform::Environment::of(c.variables), true);
    if (c.refusalNaming) {
      ASSERT_FALSE(network.has_value()) << c.name;
      EXPECT_NE(network.error().find(*c.refusalNaming), std::string::npos) << c.name << ": " << network.error();
      continue;
    }
    ASSERT_TRUE(network.has_value()) << c.name << ": " << network.error();
    if (c.connectTo.empty() && !c.authority) {
      EXPECT_FALSE(network->has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(network->has_value()) << c.name;
    EXPECT_EQ((*network)->connectTo, c.connectTo) << c.name;
    EXPECT_EQ((*network)->certificateAuthorityFile, c.authority) << c.name;
  }
}

TEST(DevelopmentAccountNetwork, ABuildThatDoesNotHonourThemIgnoresEvenMalformedValues) {
  for (const auto& variables : std::vector<std::map<std::string, std::string, std::less<>>>{
           {{kConnectTo, "example.invalid:443:127.0.0.1:8443"}, {kAuthority, existingFile()}},
           {{kConnectTo, "not an entry"}, {kAuthority, "ca.pem"}}}) {
    const auto network = developmentAccountNetwork(platform::Environment::of(variables), false);
    ASSERT_TRUE(network.has_value());
    EXPECT_FALSE(network->has_value());
  }
}

}  // namespace
}  // namespace wayfern
