// The workspace export entry's argument checks: what is refused before the tab's connection is looked up,
// and what reaches the export unchanged.
#include "browser_provider/locator/workspace_export/workspace_export_call.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "browser_provider/service/testing/single_connection.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;
using Failure = BrowserProgramFailure;

// The export the entry hands over to, in process: what it was asked for, and its answer.
class RecordingExport final : public BrowserWorkspaceDocumentExport {
 public:
  std::expected<BrowserProgramJSONValue, Failure> exportDocument(
      const std::shared_ptr<CorvaneZurireviBrowserConnection>& connection, const BrowserPageTarget& target,
      BrowserGSuiteExportFormat format) override {
    asked.push_back({connection.get(), target, format});
    return answer;
  }
  struct Asked {
    const CorvaneZurireviBrowserConnection* connection;
    BrowserPageTarget target;
    BrowserGSuiteExportFormat format;
  };
  std::vector<Asked> asked;
  std::expected<BrowserProgramJSONValue, Failure> answer = Json(JsonObject{{"status", "succeeded"}});
};

class WorkspaceExportEntry : public ::testing::Test {
 protected:
  WorkspaceExportEntry()
      : client_(std::make_shared<CorvaneZurireviBrowserConnectionBrokerClient>(
            BrokerClientSettings{"/nonexistent/broker.sock", "nonce", std::nullopt, "client"})),
        connection_(
            std::make_shared<CorvaneZurireviBrowserConnection>(CorvaneZurireviBrowserDiscoveryRecord{}, client_)),
        connections_(connection_, client_) {}

  std::expected<BrowserProgramJSONValue, Failure> decode(Json arguments) {
    return decodeWorkspaceExportCall(BrowserProgramJSONValue(std::move(arguments)), connections_, export_);
  }

  std::shared_ptr<CorvaneZurireviBrowserConnectionBrokerClient> client_;
  std::shared_ptr<CorvaneZurireviBrowserConnection> connection_;
  testing::SingleConnection connections_;
  RecordingExport export_;
};

Json target() {
  return JsonObject{{"browserInstanceId", "instance-1"}, {"connectionId", "connection-1"}, {"tabId", 4}};
}

TEST_F(WorkspaceExportEntry, RefusesAnythingButATargetAndOneExactFormatBeforeLookingUpTheConnection) {
  const auto invalid = Failure::workerProtocolViolation("page.exportGsuite arguments invalid");
  struct Case {
    const char* name;
    Json arguments;
    Failure expected;
  };
  const std::vector<Case> cases = {
      {"format in capitals", JsonObject{{"target", target()}, {"format", "PDF"}}, invalid},
      {"markdown spelled out", JsonObject{{"target", target()}, {"format", "markdown"}}, invalid},
      {"format with a blank", JsonObject{{"target", target()}, {"format", "pdf "}}, invalid},
      {"format not a text", JsonObject{{"target", target()}, {"format", 1}}, invalid},
      {"a third member", JsonObject{{"target", target()}, {"format", "pdf"}, {"timeoutMs", 1000}}, invalid},
      {"no format", JsonObject{{"target", target()}}, invalid},
      {"no target", JsonObject{{"format", "pdf"}, {"tab", target()}}, invalid},
      {"not an object", Json("pdf"), invalid},
      {"a malformed target with a valid format", JsonObject{{"target", JsonObject{{"tabId", 4}}}, {"format", "pdf"}},
       Failure::workerProtocolViolation("page.exportGsuite target arguments invalid")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.arguments), std::unexpected(c.expected));
  }
  EXPECT_TRUE(connections_.asked.empty());
  EXPECT_TRUE(export_.asked.empty());
}

TEST_F(WorkspaceExportEntry, HandsEachFormatWithTheTargetAndItsConnectionToTheExport) {
  const std::vector<std::pair<const char*, BrowserGSuiteExportFormat>> formats = {
      {"pdf", BrowserGSuiteExportFormat::pdf},   {"md", BrowserGSuiteExportFormat::markdown},
      {"xlsx", BrowserGSuiteExportFormat::xlsx}, {"csv", BrowserGSuiteExportFormat::csv},
      {"docx", BrowserGSuiteExportFormat::docx}, {"pptx", BrowserGSuiteExportFormat::pptx},
  };
  for (const auto& [raw, format] : formats) {
    SCOPED_TRACE(raw);
    export_.asked.clear();
    EXPECT_EQ(decode(JsonObject{{"target", target()}, {"format", raw}}), export_.answer);
    ASSERT_EQ(export_.asked.size(), 1u);
    EXPECT_EQ(export_.asked[0].format, format);
    EXPECT_EQ(export_.asked[0].connection, connection_.get());
    EXPECT_EQ(export_.asked[0].target, (BrowserPageTarget{"instance-1", "connection-1", 4}));
    EXPECT_EQ(rawValue(format), raw);
  }
  EXPECT_EQ(connections_.asked.back(), (BrowserConnectionBrokerTarget{"instance-1", "connection-1"}));

  // The connection's refusal and the export's failure reach the caller as they are.
  connections_.refusal = Failure::browserMethodUnavailable("connection gone");
  export_.asked.clear();
  EXPECT_EQ(decode(JsonObject{{"target", target()}, {"format", "csv"}}), std::unexpected(*connections_.refusal));
  EXPECT_TRUE(export_.asked.empty());
  connections_.refusal.reset();
  export_.answer = std::unexpected(Failure::documentChanged());
  EXPECT_EQ(decode(JsonObject{{"target", target()}, {"format", "csv"}}), std::unexpected(Failure::documentChanged()));
}

TEST(UnbuiltWorkspaceExport, SaysTheExportIsNotThereRatherThanSucceeding) {
  UnbuiltBrowserWorkspaceDocumentExport unbuilt;
  EXPECT_EQ(unbuilt.exportDocument(nullptr, BrowserPageTarget{"i", "c", 1}, BrowserGSuiteExportFormat::pdf),
            std::unexpected(Failure::browserMethodUnavailable("browser.page.exportGsuite")));
}

}  // namespace
}  // namespace browser_provider
