#include "browser_provider/broker/broker_settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/text/uuid.hpp"

namespace browser_provider {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;
constexpr BrokerProcessIdentity kIdentity{4242, 4000};
constexpr std::string_view kGivenGeneration = "6F1C1C52-4D0E-4A3B-9A57-3A1D2B8E8F00";

Variables required() {
  return {{std::string(broker_variable::socket), "/run/user/1000/broker/broker.sock"},
          {std::string(broker_variable::nonce), "nonce-1"}};
}

Variables with(Variables variables, std::initializer_list<std::pair<std::string_view, std::string>> more) {
  for (const auto& [name, value] : more) variables.insert_or_assign(std::string(name), value);
  return variables;
}

Variables without(Variables variables, std::string_view name) {
  variables.erase(std::string(name));
  return variables;
}

TEST(BrokerSettingsRefusals, EveryViolationIsInvalidArguments) {
  using namespace broker_variable;
  const std::string gen(kGivenGeneration);
  const struct {
    const char* what;
    Variables variables;
  } cases[] = {
      {"no socket", without(required(), socket)},
      {"empty socket", with(required(), {{socket, ""}})},
      {"no nonce", without(required(), nonce)},
      {"empty nonce", with(required(), {{nonce, ""}})},
      {"nonce over 1024 bytes", with(required(), {{nonce, std::string(1025, 'n')}})},
      {"nonce with NUL", with(required(), {{nonce, std::string("a\0b", 3)}})},
      {"nonce not UTF-8", with(required(), {{nonce, "\xff\xfe"}})},
      {"generation not a UUID", with(required(), {{runtimeGeneration, std::string(36, 'x')}})},
      {"generation in braces", with(required(), {{runtimeGeneration, "{" + gen.substr(0, 34) + "}"}})},
      {"listener other than 0", with(required(), {{listenerDescriptor, "3"}, {runtimeGeneration, gen}, {parentProcessID, "4000"}})},
      {"listener 00", with(required(), {{listenerDescriptor, "00"}, {runtimeGeneration, gen}, {parentProcessID, "4000"}})},
      {"listener without generation", with(required(), {{listenerDescriptor, "0"}, {parentProcessID, "4000"}})},
      {"listener without parent", with(required(), {{listenerDescriptor, "0"}, {runtimeGeneration, gen}})},
      {"listener with another parent", with(required(), {{listenerDescriptor, "0"}, {runtimeGeneration, gen}, {parentProcessID, "4001"}})},
      {"listener with parent spelled +4000", with(required(), {{listenerDescriptor, "0"}, {runtimeGeneration, gen}, {parentProcessID, "+4000"}})},
      {"parent 1", with(required(), {{parentProcessID, "1"}})},
      {"parent 0", with(required(), {{parentProcessID, "0"}})},
      {"parent negative", with(required(), {{parentProcessID, "-7"}})},
      {"parent is the broker", with(required(), {{parentProcessID, "4242"}})},
      {"parent with a letter", with(required(), {{parentProcessID, "40a0"}})},
      {"parent with a space", with(required(), {{parentProcessID, " 4000"}})},
      {"parent with two signs", with(required(), {{parentProcessID, "+-4000"}})},
      {"parent empty", with(required(), {{parentProcessID, ""}})},
      {"parent beyond 32 bits", with(required(), {{parentProcessID, "2147483648"}})},
  };
  for (const auto& c : cases) {
    const auto settings = brokerSettingsFromEnvironment(platform::Environment::of(c.variables), kIdentity);
    ASSERT_FALSE(settings) << c.what;
    EXPECT_EQ(settings.error(), BrowserProgramFailure::invalidArguments()) << c.what;
  }
}

TEST(BrokerSettingsAccepted, FormsThatHold) {
  using namespace broker_variable;
  const std::string gen(kGivenGeneration);
  const struct {
    const char* what;
    Variables variables;
    std::optional<pid_t> parent;
    bool inherits;
  } cases[] = {
      {"required only", required(), std::nullopt, false},
      {"nonce of exactly 1024 bytes", with(required(), {{nonce, std::string(1024, 'n')}}), std::nullopt, false},
      {"parent with a plus sign", with(required(), {{parentProcessID, "+4000"}}), 4000, false},
      {"parent not the real parent without a listener", with(required(), {{parentProcessID, "2"}}), 2, false},
      {"parent at the 32-bit maximum", with(required(), {{parentProcessID, "2147483647"}}), 2147483647, false},
      {"inherited listener", with(required(), {{listenerDescriptor, "0"}, {runtimeGeneration, gen}, {parentProcessID, "4000"}}), 4000, true},
  };
  for (const auto& c : cases) {
    const auto settings = brokerSettingsFromEnvironment(platform::Environment::of(c.variables), kIdentity);
    ASSERT_TRUE(settings) << c.what;
    EXPECT_EQ(settings->parentProcessID, c.parent) << c.what;
    EXPECT_EQ(settings->inheritsListener, c.inherits) << c.what;
  }
}

TEST(BrokerSettingsGeneration, GivenKeepsItsCaseAndPublishesAbsentIsFreshLowerCase) {
  const auto given = brokerSettingsFromEnvironment(
      platform::Environment::of(with(required(), {{broker_variable::runtimeGeneration, std::string(kGivenGeneration)}})),
      kIdentity);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->brokerGeneration, kGivenGeneration);
  EXPECT_TRUE(given->publishesReadiness);

  const auto first = brokerSettingsFromEnvironment(platform::Environment::of(required()), kIdentity);
  const auto second = brokerSettingsFromEnvironment(platform::Environment::of(required()), kIdentity);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->publishesReadiness);
  EXPECT_TRUE(foundation::Uuid::isLowercaseText(first->brokerGeneration));
  EXPECT_NE(first->brokerGeneration, second->brokerGeneration);
}

}  // namespace
}  // namespace browser_provider
