#include "app/shell/composition/conversation_attachment_composition.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "app/conversation/attachments/browser_upload/conversation_browser_upload_authorizations.hpp"
#include "foundation/testing/temporary_directory.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {
namespace {

// The start-up prune reaches the folder the application's data home gives, and only expired records go.
TEST(ConversationAttachmentCompositionTest, TheStartUpPruneRemovesExpiredUploadRecordsOfTheDataHome) {
  foundation::testing::TemporaryDirectory home;
  const platform::ApplicationLocations locations(
      platform::Environment::of({{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home.path() / "data").string()}}));
  std::ofstream(home.path() / "a.txt") << "a";
  const ConversationAttachmentSelection picked{foundation::Uuid::random(), ConversationAttachmentPickerKind::browserUploadSingleFile,
                                               "a.txt", (home.path() / "a.txt").string(), false};
  const auto issueAt = [&](double seconds) {
    return ConversationBrowserUploadAuthorizations(*locations.applicationSupport(), [seconds] { return seconds; })
        .issue("0f8e4a52-3c1d-4b7e-9a6f-2d5c8b1e7f30", std::string(64, 'c'), {picked}, 1);
  };
  const auto expired = issueAt(1'000'000'000.0);
  const auto fresh = issueAt(1e12);  // expires long after this test
  ASSERT_TRUE(expired && fresh);
  const auto folder = home.path() / "data" / "Corvane Talvo" / "Browser Upload Authorizations";

  pruneExpiredBrowserUploadAuthorizations(locations);
  EXPECT_FALSE(std::filesystem::exists(folder / (expired->token + ".json")));
  EXPECT_TRUE(std::filesystem::exists(folder / (fresh->token + ".json")));
}

}  // namespace
}  // namespace wayfern
