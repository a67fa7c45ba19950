#include "lifecycle_helper/configuration/configuration_parsing.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lifecycle_helper {
namespace {

const std::string kGeneration = "0f8e4c1a-5b7d-4e2f-9a3c-6d1b2e3f4a5b";
const std::string kNonce(64, 'a');
const std::string kGuardNonce = std::string(63, '0') + "f";

struct Invocation {
  std::string name;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment = {{"CORVANE_TALVO_LIFECYCLE_NONCE", kNonce},
                                                    {"CORVANE_TALVO_PROCESS_LIFECYCLE_NONCE", kGuardNonce}};
};

std::vector<std::string> serve(std::string path = "/run/r/s.sock", std::string timeout = "1000",
                               std::string generation = kGeneration, std::string trust = "signed") {
  return {"serve", "--socket", path, "--generation", generation, "--trust", trust, "--timeout-ms", timeout};
}

lifecycle_protocol::Result<Configuration> parse(const Invocation& invocation) {
  const std::vector<std::string_view> arguments(invocation.arguments.begin(), invocation.arguments.end());
  return parseConfiguration(arguments, [&](std::string_view name) -> std::optional<std::string> {
    const auto found = invocation.environment.find(std::string(name));
    if (found == invocation.environment.end()) return std::nullopt;
    return found->second;
  });
}

TEST(ConfigurationParsing, AcceptsEachModeWithItsPathOptionAndNonce) {
  const struct {
    std::vector<std::string> arguments;
    Configuration expected;
  } cases[] = {
      {serve(), {HelperMode::serve, "/run/r/s.sock", kGeneration, kNonce, TrustMode::release, 1000}},
      {{"deliver", "--trust", "adhoc", "--socket", "/a/b", "--timeout-ms", "+100", "--generation", kGeneration},
       {HelperMode::deliver, "/a/b", kGeneration, kNonce, TrustMode::adhoc, 100}},
      {{"deliver-session", "--root", "/r/lc.x", "--generation", kGeneration, "--trust", "signed", "--timeout-ms",
        "60000"},
       {HelperMode::deliverSession, "/r/lc.x", kGeneration, kNonce, TrustMode::release, 60000}},
      // Only the process-lifecycle nonce counts for the guard, whatever the other variable holds.
      {{"process-guard", "--socket", "/g/guard.sock", "--generation", kGeneration, "--trust", "signed", "--timeout-ms",
        "0250"},
       {HelperMode::processGuard, "/g/guard.sock", kGeneration, kGuardNonce, TrustMode::release, 250}},
      // The generation keeps its letter case; a value may begin with "--".
      {serve("/--x/s.sock", "3000", "0F8E4C1A-5B7D-4E2F-9A3C-6D1B2E3F4A5B"),
       {HelperMode::serve, "/--x/s.sock", "0F8E4C1A-5B7D-4E2F-9A3C-6D1B2E3F4A5B", kNonce, TrustMode::release, 3000}},
  };
  for (const auto& testCase : cases) {
    const auto parsed = parse({"", testCase.arguments});
    ASSERT_TRUE(parsed) << testCase.arguments[0] << ": " << parsed.error().code;
    EXPECT_EQ(*parsed, testCase.expected) << testCase.arguments[0];
  }
}

TEST(ConfigurationParsing, RefusesEachBadFormWithItsCode) {
  std::vector<std::string> tenArguments = serve();
  tenArguments.push_back("extra");
  const std::string longPath = "/" + std::string(200, 'p') + "/s.so";
  const std::string longFileName = "/run/" + std::string(110, 'n');
  const std::vector<Invocation> argumentsInvalid = {
      {"no arguments", {}},
      {"only a mode", {"serve"}},
      {"unknown mode",
       {"Serve", "--socket", "/a", "--generation", kGeneration, "--trust", "signed", "--timeout-ms", "100"}},
      {"ten arguments", tenArguments},
      {"trust twice",
       {"serve", "--socket", "/a", "--generation", kGeneration, "--trust", "signed", "--trust", "adhoc"}},
  };
  for (const auto& invocation : argumentsInvalid) {
    const auto parsed = parse(invocation);
    ASSERT_FALSE(parsed) << invocation.name;
    EXPECT_EQ(parsed.error().code, "argumentsInvalid") << invocation.name;
  }

  Invocation noNonce{"no nonce", serve(), {}};
  Invocation shortNonce{"63-character nonce", serve(), {{"CORVANE_TALVO_LIFECYCLE_NONCE", std::string(63, 'a')}}};
  Invocation longNonce{"65-character nonce", serve(), {{"CORVANE_TALVO_LIFECYCLE_NONCE", std::string(65, 'a')}}};
  Invocation upperNonce{"upper-case nonce", serve(), {{"CORVANE_TALVO_LIFECYCLE_NONCE", std::string(64, 'A')}}};
  Invocation guardWithoutItsNonce{
      "guard with only the relay nonce",
      {"process-guard", "--socket", "/g/s", "--generation", kGeneration, "--trust", "signed", "--timeout-ms", "100"},
      {{"CORVANE_TALVO_LIFECYCLE_NONCE", kNonce}}};
  const std::vector<Invocation> configurationInvalid = {
      {"root given to serve",
       {"serve", "--root", "/a", "--generation", kGeneration, "--trust", "signed", "--timeout-ms", "100"}},
      {"socket given to deliver-session",
       {"deliver-session", "--socket", "/a", "--generation", kGeneration, "--trust", "signed", "--timeout-ms", "100"}},
      {"unknown option",
       {"deliver", "--socket", "/a", "--generation", kGeneration, "--trust", "signed", "--timeout", "100"}},
      {"relative path", serve("run/s.sock")},
      {"trailing slash", serve("/run/r/")},
      {"double slash", serve("/run//s.sock")},
      {"dot component", serve("/run/./s.sock")},
      {"dot-dot component", serve("/run/../s.sock")},
      {"root alone", serve("/")},
      {"NUL in path", serve(std::string("/run/s\0k", 8))},
      {"file name no socket address holds", serve(longFileName)},
      {"generation not a UUID", serve("/a", "100", "not-a-uuid")},
      {"generation without hyphens", serve("/a", "100", "0f8e4c1a5b7d4e2f9a3c6d1b2e3f4a5b")},
      {"trust of another name", serve("/a", "100", kGeneration, "Signed")},
      {"timeout 99", serve("/a", "99")},
      {"timeout 60001", serve("/a", "60001")},
      {"timeout negative", serve("/a", "-100")},
      {"timeout exponent", serve("/a", "1e3")},
      {"timeout with a leading blank", serve("/a", " 100")},
      {"timeout empty", serve("/a", "")},
      {"timeout sign only", serve("/a", "+")},
      {"timeout beyond 64 bits", serve("/a", "99999999999999999999")},
      noNonce,
      shortNonce,
      longNonce,
      upperNonce,
      guardWithoutItsNonce,
  };
  for (const auto& invocation : configurationInvalid) {
    const auto parsed = parse(invocation);
    ASSERT_FALSE(parsed) << invocation.name;
    EXPECT_EQ(parsed.error().code, "configurationInvalid") << invocation.name;
  }
  EXPECT_TRUE(parse({"path of 206 bytes", serve(longPath)}));
}

}  // namespace
}  // namespace lifecycle_helper
