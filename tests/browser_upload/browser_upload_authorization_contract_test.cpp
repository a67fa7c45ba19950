// The application issues a record for the files a person picked; the provider, given only the token,
// finds the same folder through the same location function and consumes that record exactly once.
#include <gtest/gtest.h>

#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorizations.hpp"
#include "browser_provider/approvals/upload/browser_file_authorizations.hpp"
#include "browser_provider/approvals/upload/browser_program_file_resolution_request.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"

namespace {

constexpr double kIssueTime = 1'800'000'000.5;

class BrowserUploadAuthorizationContractTest : public ::testing::Test {
 protected:
  platform::ApplicationLocations locations() const {
    return platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", (home_.path() / "data").string()}}));
  }
  std::string file(const std::string& name, const std::string& bytes) const {
    foundation::testing::writeTestFile(home_.path() / name, bytes);
    return (home_.path() / name).string();
  }
  static wayfern::ConversationAttachmentSelection selection(const std::string& path) {
    return {foundation::Uuid::random(), wayfern::ConversationAttachmentPickerKind::browserUploadMultipleFiles,
            std::filesystem::path(path).filename().string(), path, false};
  }
  static browser_provider::BrowserProgramFileResolutionRequest request(bool isMultiple) {
    browser_provider::BrowserFileChooserBinding binding{.identifier = "chooser-1",
                                                        .invocationID = "invocation-1",
                                                        .target = {"instance-1", "connection-1", 3},
                                                        .sourceDocument = {"frame-1", "loader-1", "https://example.test/"},
                                                        .backendDOMNodeID = 12,
                                                        .isMultiple = isMultiple};
    return browser_provider::BrowserProgramFileResolutionRequest::make(std::move(binding), foundation::JsonObject{},
                                                                       "subcall-1")
        .value();
  }
  wayfern::ConversationBrowserUploadAuthorizations application() const {
    auto support = locations().applicationSupport();
    return wayfern::ConversationBrowserUploadAuthorizations(*support, [] { return kIssueTime; });
  }
  browser_provider::BrowserFileAuthorizations provider(double now) const {
    return browser_provider::BrowserFileAuthorizations(locations().applicationSupport(), [now] { return now; });
  }

  foundation::testing::TemporaryDirectory home_;
};

TEST_F(BrowserUploadAuthorizationContractTest, RecordTheApplicationIssuesIsConsumedOnceByTheProvider) {
  const auto pending = request(true);
  const auto report = file("report.pdf", "12345");
  const auto photo = file("photo.png", "png");

  const auto issued = application().issue(pending.resolutionID, pending.operationDigest,
                                          {selection(report), selection(photo)}, 32);
  ASSERT_TRUE(issued.has_value());
  const auto files = provider(kIssueTime + 10).consumeFileAuthorization(issued->token, pending);
  const auto again = provider(kIssueTime + 10).consumeFileAuthorization(issued->token, pending);

  ASSERT_TRUE(files.has_value()) << files.error().code();
  ASSERT_EQ(files->size(), 2u);
  EXPECT_EQ((*files)[0].path, report);
  EXPECT_EQ((*files)[0].byteCount, 5);
  EXPECT_EQ((*files)[1].name, "photo.png");
  EXPECT_FALSE(again.has_value());
  application().remove(issued->token);  // the application's own clean-up after the provider is harmless
}

TEST_F(BrowserUploadAuthorizationContractTest, ProviderHoldsTheApplicationsRecordToItsFreshnessAndRequest) {
  const auto pending = request(false);
  const auto report = file("report.pdf", "12345");
  struct Case {
    const char* name;
    double now;
    bool sameRequest;
    bool accepted;
  };
  for (const auto& [name, now, sameRequest, accepted] : {
           Case{"at the last second of its life", kIssueTime + 300, true, true},
           Case{"after its life", kIssueTime + 300.5, true, false},
           Case{"before the issue, within the allowed skew", kIssueTime - 5, true, true},
           Case{"for another pending request", kIssueTime, false, false},
       }) {
    SCOPED_TRACE(name);
    const auto issued = application().issue(pending.resolutionID, pending.operationDigest, {selection(report)}, 1);
    ASSERT_TRUE(issued.has_value());
    const auto files = provider(now).consumeFileAuthorization(issued->token, sameRequest ? pending : request(false));
    EXPECT_EQ(files.has_value(), accepted);
  }
}

}  // namespace
