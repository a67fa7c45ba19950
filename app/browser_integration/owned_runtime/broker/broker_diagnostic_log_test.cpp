#include "app/browser_integration/owned_runtime/broker/broker_diagnostic_log.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/system_log.hpp"

namespace wayfern {
namespace {

// The log has no process boundary: a recorder stands in for syslog.
class RecordedLog final : public platform::SystemLog {
 public:
  std::vector<std::string> lines;

 protected:
  void writeEscapedLine(const std::string& line) override { lines.push_back(line); }
};

std::string repeated(std::string_view scalar, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += scalar;
  return text;
}

TEST(BrokerDiagnosticLogTest, LongEventIsLoggedInPartsOfSevenHundredScalarsUnderOneId) {
  RecordedLog log;
  // Two bytes a scalar: parts are counted in scalars, not bytes.
  logBrokerDiagnosticEvent(repeated("é", 1'500), /*error=*/true, "gen-1", log);
  ASSERT_EQ(log.lines.size(), 3u);
  const std::regex shape(
      "ai\\.corvane\\.talvo BrowserConnection error: generation=gen-1 event=([0-9a-f-]{36}) "
      "part=([123])/3 (.*)");
  std::string eventID;
  const std::vector<std::size_t> sizes{700, 700, 100};
  for (std::size_t part = 0; part < 3; ++part) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(log.lines[part], match, shape)) << log.lines[part];
    if (part == 0) eventID = match[1];
    EXPECT_EQ(match[1], eventID);
    EXPECT_EQ(match[2], std::to_string(part + 1));
    EXPECT_EQ(match[3].str(), repeated("é", sizes[part]));
  }
}

TEST(BrokerDiagnosticLogTest, EmptyEventIsOnePartAndSecretsAreMasked) {
  RecordedLog log;
  logBrokerDiagnosticEvent("", /*error=*/false, "gen-2", log);
  logBrokerDiagnosticEvent(R"({"code":"browser.x","api_key":"abc123"})", /*error=*/false, "gen-2", log);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(log.lines[0], std::regex("ai\\.corvane\\.talvo BrowserConnection default: "
                                                        "generation=gen-2 event=[0-9a-f-]{36} part=1/1 ")))
      << log.lines[0];
  EXPECT_EQ(log.lines[1].find("abc123"), std::string::npos) << log.lines[1];
  EXPECT_NE(log.lines[1].find("browser.x"), std::string::npos) << log.lines[1];
}

}  // namespace
}  // namespace wayfern
