#include "app/conversation/attachments/browser_upload/conversation_browser_upload_pick_command.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "app/conversation/attachments/picker/testing/recording_attachment_command_context.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using UploadKind = ConversationAttachmentPickerKind;

constexpr const char* kPickResolution = "0f8e4a52-3c1d-4b7e-9a6f-2d5c8b1e7f30";
const std::string kPickDigest = std::string(63, 'b') + "0";

class BrowserUploadPickCommandTest : public ::testing::Test {
 protected:
  BrowserUploadPickCommandTest() {
    std::ofstream(home_.path() / "a.txt") << "aaa";
    std::ofstream(home_.path() / "b.txt") << "bb";
    std::ofstream(home_.path() / "c.txt") << "c";
  }
  std::filesystem::path folder() const { return home_.path() / "Browser Upload Authorizations"; }
  std::size_t recordCount() const {
    std::error_code ignored;
    if (!std::filesystem::exists(folder(), ignored)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder()), {}));
  }
  void start(const std::string& params) {
    auto command = testing::RecordingAttachmentCommandContext::command(ConversationBridgeCommandKind::browserUploadFilePick,
                                                                       *foundation::readJson(params));
    foundation::spawnTask(page_.io.get_executor(),
                          handleBrowserUploadFilePick(page_.context, authorizations_, removals_, std::move(command)),
                          "browser upload pick under test");
    page_.run();
  }
  static std::string params(bool multiple, int maximum, const std::string& resolution = kPickResolution,
                            const std::string& digest = kPickDigest) {
    return R"({"fileResolutionID":")" + resolution + R"(","operationDigest":")" + digest + R"(","allowsMultiple":)" +
           (multiple ? "true" : "false") + R"(,"maximumFileCount":)" + std::to_string(maximum) + "}";
  }
  ConversationAttachmentPickerResult picked(std::initializer_list<const char*> names) const {
    ConversationAttachmentPickerResult::Selected selected;
    for (const char* name : names) {
      selected.selections.push_back({foundation::Uuid::random(), UploadKind::browserUploadMultipleFiles, name,
                                     (home_.path() / name).string(), false});
    }
    return {selected};
  }

  foundation::testing::TemporaryDirectory home_;
  testing::RecordingAttachmentCommandContext page_;
  std::shared_ptr<ConversationBrowserUploadAuthorizations> authorizations_ =
      std::make_shared<ConversationBrowserUploadAuthorizations>(home_.path(), [] { return 1'700'000'000.0; });
  std::shared_ptr<ConversationBrowserUploadRemovals> removals_ =
      std::make_shared<ConversationBrowserUploadRemovals>(page_.io.get_executor(), page_.clock, authorizations_);
};

TEST_F(BrowserUploadPickCommandTest, RefusedParamsAreAnInvalidRequestWithoutAPicker) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"upper-case resolution id", params(true, 2, "0F8E4A52-3C1D-4B7E-9A6F-2D5C8B1E7F30")},
      {"63-character digest", params(true, 2, kPickResolution, std::string(63, 'a'))},
      {"65-character digest", params(true, 2, kPickResolution, std::string(65, 'a'))},
      {"upper-case digit", params(true, 2, kPickResolution, std::string(63, 'a') + "F")},
      {"one file allowed, two counted", params(false, 2)},
      {"33 files", params(true, 33)},
      {"no file", params(true, 0)},
      {"a fifth member", params(true, 2).substr(0, params(true, 2).size() - 1) + R"(,"more":1})"},
  };
  for (const auto& [what, text] : cases) {
    page_.answers.clear();
    start(text);
    ASSERT_EQ(page_.answers.size(), 1u) << what;
    EXPECT_EQ(page_.answers[0].failureCode, "browserUploadAuthorizationFailed") << what;
    EXPECT_NE(page_.answers[0].failureText.find("invalidRequest"), std::string::npos) << what;
  }
  EXPECT_TRUE(page_.picker->kinds.empty());
}

TEST_F(BrowserUploadPickCommandTest, APickIssuesARecordAnsweredByNamesAndSizesAndRemovedAfter301Seconds) {
  start(params(true, 2));
  ASSERT_EQ(page_.picker->kinds, std::vector<UploadKind>{UploadKind::browserUploadMultipleFiles});
  page_.picker->answer(picked({"a.txt", "b.txt"}));
  page_.run();

  ASSERT_EQ(page_.answers.size(), 1u);
  ASSERT_TRUE(page_.answers[0].result.has_value());
  const auto& result = *page_.answers[0].result;
  const auto* token = result.findString("authorizationToken");
  ASSERT_NE(token, nullptr);
  EXPECT_EQ(result, *foundation::readJson(R"({"cancelled":false,"authorizationToken":")" + *token +
                                          R"(","fileCount":2,"files":[{"name":"a.txt","byteCount":3},{"name":"b.txt","byteCount":2}]})"));
  EXPECT_TRUE(std::filesystem::exists(folder() / (*token + ".json")));

  page_.clock.advance(300s, [this] { page_.run(); });
  EXPECT_EQ(recordCount(), 1u);
  page_.clock.advance(1s, [this] { page_.run(); });
  EXPECT_EQ(recordCount(), 0u);
  EXPECT_EQ(removals_->pendingCount(), 0u);
}

TEST_F(BrowserUploadPickCommandTest, MorePickedFilesThanAllowedFailTheIssueAndLeaveNoRecord) {
  start(params(true, 2));
  page_.picker->answer(picked({"a.txt", "b.txt", "c.txt"}));
  page_.run();
  ASSERT_EQ(page_.answers.size(), 1u);
  EXPECT_EQ(page_.answers[0].failureCode, "browserUploadAuthorizationFailed");
  EXPECT_EQ(recordCount(), 0u);
  EXPECT_EQ(removals_->pendingCount(), 0u);
}

TEST_F(BrowserUploadPickCommandTest, CancelAndAReloadDuringThePickWriteNothing) {
  start(params(false, 1));
  ASSERT_EQ(page_.picker->kinds, std::vector<UploadKind>{UploadKind::browserUploadSingleFile});
  page_.picker->answer({ConversationAttachmentPickerResult::Cancelled{}});
  page_.run();
  ASSERT_EQ(page_.answers.size(), 1u);
  EXPECT_EQ(page_.answers[0].result,
            *foundation::readJson(R"({"cancelled":true,"authorizationToken":null,"fileCount":0,"files":[]})"));

  page_.answers.clear();
  start(params(false, 1));
  page_.current = false;
  page_.picker->answer(picked({"a.txt"}));
  page_.run();
  EXPECT_TRUE(page_.answers.empty());
  EXPECT_EQ(recordCount(), 0u);
}

}  // namespace
}  // namespace wayfern
