#include "app/conversation/attachments/picker/conversation_attachment_pick_command.hpp"

#include <fstream>

#include <boost/asio/cancellation_signal.hpp>
#include <gtest/gtest.h>

#include "app/conversation/attachments/picker/testing/recording_attachment_command_context.hpp"
#include "app/conversation/desktop_services/file_access/conversation_file_access_handlers.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/temporary_directory.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using Kind = ConversationAttachmentPickerKind;

class AttachmentPickCommandTest : public ::testing::Test {
 protected:
  AttachmentPickCommandTest() {
    std::ofstream(directory_.path() / "photo.png") << "not really an image";
    std::ofstream(directory_.path() / "notes.txt") << "notes";
  }
  void start(VadedJSONValue params, std::uint64_t deadlineMilliseconds = 60'000) {
    command_ = testing::RecordingAttachmentCommandContext::command(ConversationBridgeCommandKind::attachmentPick,
                                                                   std::move(params), deadlineMilliseconds);
    foundation::spawnTask(page_.io.get_executor(), handleAttachmentPick(page_.context, authorization_, command_),
                          "attachment pick under test", stop_.slot());
    page_.run();
  }
  ConversationAttachmentSelection selection(const char* name, Kind kind) const {
    return {foundation::Uuid::random(), kind, name, (directory_.path() / name).string(), false};
  }
  bool authorisedForIcons(const char* name) const {
    const auto path = (directory_.path() / name).string();
    return handlers_->attachmentFileAccess.resolveAuthorizedPath(path).has_value();
  }
  static VadedJSONValue kindParams(const char* kind) { return foundation::JsonObject{{"kind", kind}}; }

  foundation::testing::TemporaryDirectory directory_;
  testing::RecordingAttachmentCommandContext page_;
  std::shared_ptr<ConversationFileAccessHandlers> handlers_ = std::make_shared<ConversationFileAccessHandlers>(std::nullopt);
  ConversationWebItemAttachmentAuthorization authorization_{[this] { return handlers_; }};
  boost::asio::cancellation_signal stop_;
  ConversationBridgeCommand command_;
};

TEST_F(AttachmentPickCommandTest, RefusedParamsAnswerAtOnceWithoutAPicker) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a second member", R"({"kind":"images","extra":1})"},
      {"a kind in another case", R"({"kind":"Images"})"},
      {"a kind with a blank", R"({"kind":" images"})"},
      {"a kind that is no string", R"({"kind":1})"},
      {"no object", R"(["images"])"},
      {"null", "null"},
  };
  for (const auto& [what, params] : cases) {
    page_.answers.clear();
    start(*foundation::readJson(params));
    ASSERT_EQ(page_.answers.size(), 1u) << what;
    EXPECT_EQ(page_.answers[0].failureCode, "invalidAttachmentPickerRequest") << what;
  }
  EXPECT_TRUE(page_.picker->kinds.empty());
}

TEST_F(AttachmentPickCommandTest, AViewInNoWindowFailsAsAnUnavailableAnchor) {
  page_.hasWindow = false;
  start(kindParams("audio"));
  ASSERT_EQ(page_.answers.size(), 1u);
  EXPECT_EQ(page_.answers[0].failureCode, "attachmentPickerFailed");
  EXPECT_NE(page_.answers[0].failureText.find("presentationAnchorUnavailable"), std::string::npos);
}

TEST_F(AttachmentPickCommandTest, PickedFilesAreAuthorisedThenAnsweredInPickOrder) {
  start(kindParams("browserUploadMultipleFiles"));
  ASSERT_EQ(page_.picker->kinds, std::vector<Kind>{Kind::browserUploadMultipleFiles});
  const auto notes = selection("notes.txt", Kind::browserUploadMultipleFiles);
  const auto photo = selection("photo.png", Kind::browserUploadMultipleFiles);
  page_.picker->answer({ConversationAttachmentPickerResult::Selected{{notes, photo}}});
  page_.run();

  ASSERT_EQ(page_.answers.size(), 1u);
  ASSERT_TRUE(page_.answers[0].result.has_value());
  const auto expected = *foundation::readJson(
      R"({"cancelled":false,"attachments":[{"id":")" + notes.id.text() + R"(","kind":"browserUploadMultipleFiles","name":"notes.txt","path":")" +
      notes.path + R"(","isDirectory":false},{"id":")" + photo.id.text() +
      R"(","kind":"browserUploadMultipleFiles","name":"photo.png","path":")" + photo.path + R"(","isDirectory":false}]})");
  EXPECT_EQ(*page_.answers[0].result, expected);
  EXPECT_TRUE(authorisedForIcons("notes.txt"));
  EXPECT_TRUE(authorisedForIcons("photo.png"));
}

TEST_F(AttachmentPickCommandTest, EachOutcomeOfTheRaceAnswersItsOwnWay) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::optional<std::string> failureCode;
    std::optional<std::string> result;
    bool panelClosed;
  };
  const std::vector<Case> cases = {
      {"the person cancels", [this] { page_.picker->answer({ConversationAttachmentPickerResult::Cancelled{}}); },
       std::nullopt, R"({"cancelled":true,"attachments":[]})", false},
      {"the picker fails",
       [this] {
         page_.picker->answer({ConversationAttachmentPickerResult::Failed{ConversationAttachmentPickerFailure::presentationWindowBusy}});
       },
       "attachmentPickerFailed", std::nullopt, false},
      {"the deadline passes", [this] { page_.clock.advance(60s, [this] { page_.run(); }); },
       "attachmentPickerDeadlineExceeded", std::nullopt, true},
      {"the command is cancelled", [this] { stop_.emit(boost::asio::cancellation_type::terminal); },
       "attachmentPickerCancelled", std::nullopt, true},
  };
  for (const auto& c : cases) {
    page_.answers.clear();
    page_.picker->closedByCancellation = false;
    start(kindParams("images"));
    page_.clock.advance(59'999ms, [&] { page_.run(); });
    EXPECT_TRUE(page_.answers.empty()) << c.what;
    c.act();
    page_.run();
    ASSERT_EQ(page_.answers.size(), 1u) << c.what;
    EXPECT_EQ(page_.answers[0].failureCode, c.failureCode) << c.what;
    if (c.result) {
      EXPECT_EQ(page_.answers[0].result, *foundation::readJson(*c.result)) << c.what;
    }
    EXPECT_EQ(page_.picker->closedByCancellation, c.panelClosed) << c.what;
  }
}

TEST_F(AttachmentPickCommandTest, APickOfAReplacedDocumentIsDroppedAndAuthorisesNothing) {
  start(kindParams("filesAndFolders"));
  page_.current = false;  // the page reloaded meanwhile
  page_.picker->answer({ConversationAttachmentPickerResult::Selected{{selection("notes.txt", Kind::filesAndFolders)}}});
  page_.run();
  EXPECT_TRUE(page_.answers.empty());
  EXPECT_FALSE(authorisedForIcons("notes.txt"));
}

}  // namespace
}  // namespace wayfern
