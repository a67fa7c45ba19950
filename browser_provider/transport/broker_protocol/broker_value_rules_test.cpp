#include "browser_provider/transport/broker_protocol/broker_value_rules.hpp"

#include <gtest/gtest.h>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using namespace std::chrono_literals;

foundation::JsonObject brokerArgumentsOf(std::string_view text) { return *testJSON(text).ifObject(); }

std::string brokerRefusalText(const BrowserProgramFailure& failure) {
  EXPECT_EQ(failure.kind(), BrowserProgramFailure::Case::workerProtocolViolation);
  return failure.kind() == BrowserProgramFailure::Case::workerProtocolViolation ? failure.payloadAs<std::string>() : "";
}

TEST(BrokerWireValueRules, ATimeoutIsAnIntegerFromOneToTwoMinutes) {
  struct Case {
    std::string_view arguments;
    std::optional<std::chrono::milliseconds> accepted;
  } const cases[] = {
      {R"({"timeoutMs":1})", 1ms},
      {R"({"timeoutMs":120000})", 120000ms},
      {R"({"timeoutMs":120001})", std::nullopt},
      {R"({"timeoutMs":0})", std::nullopt},
      {R"({"timeoutMs":-5})", std::nullopt},
      {R"({"timeoutMs":1.5})", std::nullopt},
      {R"({"timeoutMs":1000.0})", std::nullopt},
      {R"({"timeoutMs":"100"})", std::nullopt},
      {R"({"timeoutMs":true})", std::nullopt},
      {R"({"timeoutMs":null})", std::nullopt},
      {R"({"timeoutMs":18446744073709551615})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto arguments = brokerArgumentsOf(c.arguments);
    const auto optional = decodeBrokerTimeout(arguments);
    const auto required = decodeRequiredBrokerTimeout(arguments);
    if (c.accepted) {
      ASSERT_TRUE(optional.has_value()) << c.arguments;
      EXPECT_EQ(*optional, c.accepted) << c.arguments;
      ASSERT_TRUE(required.has_value()) << c.arguments;
      EXPECT_EQ(*required, *c.accepted) << c.arguments;
    } else {
      ASSERT_FALSE(optional.has_value()) << c.arguments;
      EXPECT_EQ(brokerRefusalText(optional.error()), broker_refusal::timeoutInvalid) << c.arguments;
      ASSERT_FALSE(required.has_value()) << c.arguments;
      EXPECT_EQ(brokerRefusalText(required.error()), broker_refusal::timeoutInvalid) << c.arguments;
    }
  }
}

TEST(BrokerWireValueRules, AnAbsentTimeoutIsNoneOrMissingAsTheOperationNeeds) {
  const auto arguments = brokerArgumentsOf(R"({"timeout":5})");
  const auto optional = decodeBrokerTimeout(arguments);
  ASSERT_TRUE(optional.has_value());
  EXPECT_EQ(*optional, std::nullopt);
  const auto required = decodeRequiredBrokerTimeout(arguments);
  ASSERT_FALSE(required.has_value());
  EXPECT_EQ(brokerRefusalText(required.error()), broker_refusal::timeoutMissing);
}

TEST(BrokerWireValueRules, APositiveIntegerIsAtLeastOneAndPresent) {
  struct Case {
    std::string_view arguments;
    std::optional<std::int64_t> accepted;
  } const cases[] = {
      {R"({"tabId":1})", 1},
      {R"({"tabId":9223372036854775807})", 9223372036854775807},
      {R"({"tabId":0})", std::nullopt},
      {R"({"tabId":-1})", std::nullopt},
      {R"({"tabId":1.0})", std::nullopt},
      {R"({"tabId":"1"})", std::nullopt},
      {R"({"tabId":18446744073709551615})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeBrokerPositiveInteger(brokerArgumentsOf(c.arguments), "tabId");
    if (c.accepted) {
      ASSERT_TRUE(decoded.has_value()) << c.arguments;
      EXPECT_EQ(*decoded, *c.accepted);
    } else {
      ASSERT_FALSE(decoded.has_value()) << c.arguments;
      EXPECT_EQ(brokerRefusalText(decoded.error()), broker_refusal::positiveIntegerInvalid) << c.arguments;
    }
  }
}

TEST(BrokerWireValueRules, AStringSetHoldsBoundedIdentifiersAndMergesDuplicates) {
  const std::string longest(1024, 'm');
  struct Case {
    std::string arguments;
    std::optional<BrokerStringSet> accepted;
  } const cases[] = {
      {R"({"eventMethods":[]})", BrokerStringSet{}},
      {R"({"eventMethods":["b","a","b"]})", BrokerStringSet{"a", "b"}},
      {R"({"eventMethods":[")" + longest + R"("]})", BrokerStringSet{longest}},
      {R"({"eventMethods":[")" + longest + R"(m"]})", std::nullopt},
      {R"({"eventMethods":[""]})", std::nullopt},
      {R"({"eventMethods":["a\u0000"]})", std::nullopt},
      {R"({"eventMethods":["a",1]})", std::nullopt},
      {R"({"eventMethods":"a"})", std::nullopt},
      {R"({"eventMethods":null})", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = decodeBrokerStringSet(brokerArgumentsOf(c.arguments), "eventMethods");
    if (c.accepted) {
      ASSERT_TRUE(decoded.has_value()) << c.arguments;
      ASSERT_TRUE(decoded->has_value()) << c.arguments;
      EXPECT_EQ(**decoded, *c.accepted);
      EXPECT_EQ(decodeBrokerStringSet({{"eventMethods", brokerStringSetJSON(**decoded)}}, "eventMethods"), decoded);
    } else {
      ASSERT_FALSE(decoded.has_value()) << c.arguments;
      EXPECT_EQ(brokerRefusalText(decoded.error()), broker_refusal::stringArrayInvalid) << c.arguments;
    }
  }
  const auto absent = decodeBrokerStringSet({}, "eventMethods");
  ASSERT_TRUE(absent.has_value());
  EXPECT_EQ(*absent, std::nullopt);
}

TEST(BrokerWireValueRules, ATargetNamesBothIdentifiersOfARecord) {
  struct Case {
    std::optional<std::string_view> target;
    bool accepted;
  } const cases[] = {
      {R"({"browserInstanceId":"b","connectionId":"c"})", true},
      {R"({"browserInstanceId":"b","connectionId":"c","extra":1})", true},
      {R"({"browserInstanceId":"","connectionId":"c"})", false},
      {R"({"browserInstanceId":"b"})", false},
      {R"({"browserInstanceId":"b","connectionId":7})", false},
      {R"(["b","c"])", false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto value = c.target ? std::optional(testJSON(*c.target)) : std::nullopt;
    const auto decoded = decodeBrokerTarget(value ? &*value : nullptr);
    ASSERT_EQ(decoded.has_value(), c.accepted) << c.target.value_or("absent");
    if (c.accepted) {
      EXPECT_EQ(*decoded, (BrowserConnectionBrokerTarget{"b", "c"}));
      const auto again = toJSON(*decoded);
      EXPECT_EQ(decodeBrokerTarget(&again), decoded);
    } else {
      EXPECT_EQ(brokerRefusalText(decoded.error()), broker_refusal::targetInvalid);
    }
  }
}

}  // namespace
}  // namespace browser_provider
