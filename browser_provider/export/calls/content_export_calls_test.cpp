// The export calls' argument checks: what is refused before the tab's connection is looked up, and the
// connection's refusal passed on as it is.
#include "browser_provider/export/calls/content_export_calls.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "browser_provider/service/testing/single_connection.hpp"
#include "foundation/concurrency/system_clock.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

Json target() {
  return JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}, {"tabId", 4}};
}

TEST(WorkspaceExportArguments, TakeATargetAndOneExactFormat) {
  const auto invalid = Failure::workerProtocolViolation("page.exportGsuite arguments invalid");
  const std::pair<const char*, Json> refused[] = {
      {"format in capitals", JsonObject{{"target", target()}, {"format", "PDF"}}},
      {"markdown spelled out", JsonObject{{"target", target()}, {"format", "markdown"}}},
      {"format with a blank", JsonObject{{"target", target()}, {"format", "pdf "}}},
      {"format not a text", JsonObject{{"target", target()}, {"format", 1}}},
      {"a third member", JsonObject{{"target", target()}, {"format", "pdf"}, {"timeoutMs", 1000}}},
      {"no format", JsonObject{{"target", target()}}},
      {"no target", JsonObject{{"format", "pdf"}, {"tab", target()}}},
      {"not an object", Json("pdf")},
  };
  for (const auto& [name, arguments] : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(decodeWorkspaceExportArguments(arguments), std::unexpected(invalid));
  }
  EXPECT_EQ(decodeWorkspaceExportArguments(JsonObject{{"target", JsonObject{{"tabId", 4}}}, {"format", "pdf"}}),
            std::unexpected(Failure::workerProtocolViolation("page.exportGsuite target arguments invalid")));
  const std::pair<const char*, BrowserGSuiteExportFormat> formats[] = {
      {"pdf", BrowserGSuiteExportFormat::pdf},   {"md", BrowserGSuiteExportFormat::markdown},
      {"xlsx", BrowserGSuiteExportFormat::xlsx}, {"csv", BrowserGSuiteExportFormat::csv},
      {"docx", BrowserGSuiteExportFormat::docx}, {"pptx", BrowserGSuiteExportFormat::pptx},
  };
  for (const auto& [raw, format] : formats) {
    const auto decoded = decodeWorkspaceExportArguments(JsonObject{{"target", target()}, {"format", raw}});
    ASSERT_TRUE(decoded) << raw;
    EXPECT_EQ(decoded->first, (BrowserPageTarget{"instance-1", "connection-1", 4}));
    EXPECT_EQ(decoded->second, format);
    EXPECT_EQ(rawValue(format), raw);
  }
}

TEST(TranscriptExportArguments, TakeExactlyATarget) {
  const auto invalid = Failure::workerProtocolViolation("page.exportYouTubeTranscript arguments invalid");
  EXPECT_EQ(decodeTranscriptExportArguments(JsonObject{{"target", target()}, {"format", "txt"}}),
            std::unexpected(invalid));
  EXPECT_EQ(decodeTranscriptExportArguments(JsonObject{}), std::unexpected(invalid));
  EXPECT_EQ(decodeTranscriptExportArguments(Json(1)), std::unexpected(invalid));
  EXPECT_EQ(decodeTranscriptExportArguments(JsonObject{{"target", target()}}),
            (BrowserPageTarget{"instance-1", "connection-1", 4}));
}

TEST(ContentExportCalls, RefuseBeforeTheConnectionAndPassItsRefusalOn) {
  auto client = std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
      BrokerClientSettings{"/nonexistent/broker.sock", "nonce", std::nullopt, "client"});
  auto connection = std::make_shared<CorvaneZurireviBrowserConnection>(CorvaneZurireviBrowserDiscoveryRecord{}, client);
  testing::SingleConnection connections(connection, client);
  ContentExportCalls calls(std::make_shared<foundation::SystemClock>(),
                           ContentExportPlaces{BrowserExportSites{}, platform::ApplicationLocations()});
  const auto call = [&](std::string_view method, Json arguments) {
    const BrowserProgramJSONValue value(std::move(arguments));
    return calls.execute(BrowserOwnedCall{
        .method = method, .arguments = value, .connection = nullptr, .connections = connections});
  };
  EXPECT_EQ(call(kWorkspaceExportMethod, JsonObject{{"target", target()}}),
            std::unexpected(Failure::workerProtocolViolation("page.exportGsuite arguments invalid")));
  EXPECT_EQ(call(kTranscriptExportMethod, JsonObject{}),
            std::unexpected(Failure::workerProtocolViolation("page.exportYouTubeTranscript arguments invalid")));
  EXPECT_TRUE(connections.asked.empty());

  connections.refusal = Failure::browserMethodUnavailable("connection gone");
  EXPECT_EQ(call(kTranscriptExportMethod, JsonObject{{"target", target()}}),
            std::unexpected(*connections.refusal));
  EXPECT_EQ(connections.asked.back(), (BrowserConnectionBrokerTarget{"instance-1", "connection-1"}));
  EXPECT_EQ(call("browser.page.other", JsonObject{}),
            std::unexpected(Failure::browserMethodUnavailable("browser.page.other")));
}

}  // namespace
}  // namespace browser_provider
