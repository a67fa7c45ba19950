#include "app/browser_integration/owned_runtime/broker/broker_readiness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

constexpr std::string_view kGeneration = "0b3a8f4e-1c2d-4e5f-8a9b-0c1d2e3f4a5b";

TEST(BrokerReadinessTest, AcceptsOnlyTheExactAnnouncementOfTheGeneration) {
  const std::string generation(kGeneration);
  struct Case {
    std::string line;
    bool accepted;
  };
  const std::vector<Case> cases{
      {R"({"kind":"broker-ready","version":1,"brokerGeneration":")" + generation + "\"}\n", true},
      {R"({"brokerGeneration":")" + generation +
           R"(", "version": 1, "kind": "broker-ready"})"
           "\n",
       true},
      {R"({"kind":"broker-ready","version":1,"brokerGeneration":")" + generation +
           R"(","extra":true})"
           "\n",
       false},
      {R"({"kind":"broker-ready","version":1})"
       "\n",
       false},
      {R"({"kind":"broker-ready","version":2,"brokerGeneration":")" + generation + "\"}\n", false},
      {R"({"kind":"broker-ready","version":"1","brokerGeneration":")" + generation + "\"}\n", false},
      {R"({"kind":"broker-ready","version":1.5,"brokerGeneration":")" + generation + "\"}\n", false},
      {R"({"kind":"host-ready","version":1,"brokerGeneration":")" + generation + "\"}\n", false},
      {R"({"kind":"broker-ready","version":1,"brokerGeneration":"0B3A8F4E-1C2D-4E5F-8A9B-0C1D2E3F4A5B"})"
       "\n",
       false},
      {R"({"kind":"broker-ready","version":1,"brokerGeneration":")" + generation + "\"}", false},
      {R"({"kind":"broker-ready","kind":"broker-ready","version":1,"brokerGeneration":")" + generation + "\"}\n",
       false},
      {R"(["broker-ready",1])"
       "\n",
       false},
      {"\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isBrokerReadiness(c.line, kGeneration), c.accepted) << c.line;
}

TEST(BrokerReadinessTest, AssemblesTheLineAndRefusesWhatFollowsOrOverflows) {
  using Progress = BrokerReadinessLine::Progress;
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    Progress last;
  };
  const std::string full = R"({"kind":"broker-ready"})";
  const std::vector<Case> cases{
      {"in small writes", {"{\"kind\"", ":\"broker", "-ready\"}", "\n"}, Progress::complete},
      {"not yet ended", {full}, Progress::incomplete},
      {"two lines in one read", {full + "\n" + full + "\n"}, Progress::invalid},
      {"more output after the line", {full + "\nmore"}, Progress::invalid},
      {"exactly the limit", {std::string(kBrokerReadinessMaximumBytes - 1, ' '), "\n"}, Progress::complete},
      {"one byte over", {std::string(kBrokerReadinessMaximumBytes, ' '), "\n"}, Progress::invalid},
      {"over without a newline", {std::string(kBrokerReadinessMaximumBytes + 1, ' ')}, Progress::invalid},
  };
  for (const auto& c : cases) {
    BrokerReadinessLine line;
    Progress progress = Progress::incomplete;
    for (const auto& read : c.reads) progress = line.append(read);
    EXPECT_EQ(progress, c.last) << c.name;
  }
}

}  // namespace
}  // namespace wayfern
