// Ratings of a conversation's replies, carried out through the real command executor: the history comes
// from the stand-in runtime over the running bus, the submission goes through the feedback client to the
// account service stand-in's feedback routes over loopback HTTPS.
#include "app/conversation/commands/feedback/conversation_response_feedback_command.hpp"

#include <gtest/gtest.h>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/bug_report/session/testing/grey_jpeg.hpp"
#include "app/conversation/commands/feedback/testing/rated_history_fixture.hpp"
#include "foundation/text/base64.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using stand_ins::AccountServiceStandIn;
using testing::agentMessage;
using testing::turn;

Json jpegImage(int width = 32, int height = 24) {
  return JsonObject{{"base64", foundation::base64Encode(testing::greyJpegPicture(width, height))},
                    {"mimeType", "image/jpeg"}};
}

JsonObject rating(std::string operation, std::string turnID = "turn-done", std::string itemID = "last") {
  return JsonObject{{"operation", std::move(operation)},
                    {"turnId", std::move(turnID)},
                    {"itemId", std::move(itemID)},
                    {"direction", "negative"}};
}

JsonObject submission() {
  JsonObject made = rating("submit");
  made["email"] = "  person@example.com \n";
  made["reasons"] = JsonArray{"off_topic", "lost_context"};
  made["details"] = "It edited the wrong file.";
  made["model"] = "nlm-5.6";
  made["modelService"] = "corvane";
  made["images"] = JsonArray{jpegImage()};
  return made;
}

class ConversationResponseFeedbackTest : public testing::RatedHistoryFixture {
 protected:
  void SetUp() override {
    startWithHistory({turn("turn-done", "completed", {agentMessage("early"), agentMessage("last")})});
    handlers_->install(ConversationBridgeCommandKind::responseFeedback,
                       responseFeedbackCommandHandler(
                           item_, {.feedback = feedback_,
                                   .accounts = {CorvaneAccountCompositionFailure::environmentConfigurationMissing()},
                                   .languageCode = [] { return std::string("en"); },
                                   .turnTelemetry = {},
                                   .bugReports = nullptr}));
  }
  void TearDown() override { testing::waitForIdleReportingQueue(); }

  // The command's one answer, as JSON text.
  std::string answer(Json params) {
    item_->answers.clear();
    auto made = command(ConversationBridgeCommandKind::responseFeedback);
    made.params = std::move(params);
    run(std::move(made));
    const auto& only = onlyAnswer();
    if (!only.result) return "(a failure)";
    const auto written = foundation::writeJson(*only.result);
    return written ? *written : std::string("(unwritable)");
  }
  std::size_t records() const { return service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).size(); }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  testing::ScopedRecordingClient analytics_;
  platform::InMemoryUserDefaults defaults_;
  std::shared_ptr<MacOSResponseFeedback> feedback_ = std::make_shared<MacOSResponseFeedback>(
      io_.get_executor(), AccountServiceStandIn::webBaseURL(),
      testing::sessionReaching(service_, MacOSResponseFeedback::sessionConfiguration()), defaults_);
};

std::string text(JsonObject object) {
  const auto written = foundation::writeJson(Json(std::move(object)));
  return written ? *written : std::string("(unwritable)");
}

const std::string kFailed = R"({"status":"failed"})";

TEST_F(ConversationResponseFeedbackTest, ASubmittedRatingIsSentOnceWithItsEvidence) {
  EXPECT_EQ(answer(rating("select")), (text(JsonObject{{"status", "ready"}, {"direction", "negative"}, {"email", ""}})));
  EXPECT_EQ(answer(submission()),
            (text(JsonObject{{"status", "submitted"}, {"direction", "negative"}, {"feedbackId", "feedback-1"}})));
  ASSERT_EQ(records(), 1u);
  EXPECT_EQ(service_.requestsFor(AccountServiceStandIn::kFeedbackImagePath).size(), 1u);
  const auto body = foundation::readJson(service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath)[0].body);
  ASSERT_TRUE(body.has_value());
  const std::string title =
      "Corvane Talvo \xE2\x80\x94 \xE5\x9B\x9E\xE5\xA4\x8D\xE4\xB8\x8D\xE4\xBD\xB3 / Bad response";
  EXPECT_EQ(*body->findString("title"), title);
  EXPECT_EQ(*body->findString("email"), "person@example.com");
  EXPECT_EQ(*body->find("data")->findString("type"), "Bug");
  const std::string details = *body->find("data")->find("field")->findString("Details");
  EXPECT_TRUE(
      details.starts_with("Rating: \xE5\x9B\x9E\xE5\xA4\x8D\xE4\xB8\x8D\xE4\xBD\xB3 / Bad response\nReasons: "
                          "off_topic, lost_context\n\nIt edited the wrong file.\n\n--- Environment ---\n"))
      << details;
  EXPECT_TRUE(
      details.ends_with("\nRuntime thread ID: thread-1\nRuntime turn ID: turn-done\nRuntime item ID: last"
                        "\nModel: nlm-5.6\nModel service: corvane"))
      << details;

  // Asked again, the stored receipt answers and nothing is sent.
  EXPECT_EQ(answer(submission()),
            (text(JsonObject{{"status", "submitted"}, {"direction", "negative"}, {"feedbackId", "feedback-1"}})));
  EXPECT_EQ(answer(rating("prepare")),
            (text(JsonObject{{"status", "submitted"}, {"email", ""}, {"direction", "negative"}})));
  EXPECT_EQ(records(), 1u);
}

TEST_F(ConversationResponseFeedbackTest, RequestsRefusedBeforeASubmissionLeaveNoReceipt) {
  auto with = [](std::string key, Json value) {
    JsonObject made = rating("select");
    made[key] = std::move(value);
    return made;
  };
  const std::string longest(256, 't');
  const struct {
    std::string what;
    Json params;
  } rows[] = {
      {"not an object", JsonArray{"select"}},
      {"empty", JsonObject{}},
      {"another key", with("thread", "thread-1")},
      {"257 bytes", with("turnId", longest + "t")},
      {"a line feed", with("turnId", "turn\ndone")},
      {"another operation", with("operation", "delete")},
      {"another direction", with("direction", "sideways")},
      {"no item", JsonObject{{"operation", "select"}, {"turnId", "turn-done"}, {"direction", "negative"}}},
  };
  for (const auto& row : rows) EXPECT_EQ(answer(row.params), kFailed) << row.what;
  EXPECT_EQ(answer(rating("prepare")), (text(JsonObject{{"status", "ready"}, {"email", ""}})));
  EXPECT_EQ(answer(with("turnId", longest)), (text(JsonObject{{"status", "ready"}, {"direction", "negative"}, {"email", ""}})));

  // Without a thread nothing can be rated.
  item_->thread = std::nullopt;
  EXPECT_EQ(answer(rating("prepare")), kFailed);
}

TEST_F(ConversationResponseFeedbackTest, ASubmissionRefusedAfterItBeganLeavesTheReceiptFailed) {
  auto with = [](std::string key, Json value) {
    JsonObject made = submission();
    made[key] = std::move(value);
    return made;
  };
  const struct {
    std::string what;
    JsonObject params;
  } rows[] = {
      {"eight reasons", with("reasons", JsonArray{"incorrect_incomplete", "ignored_instructions", "off_topic",
                                                  "lost_context", "slow_broken", "safety_legal", "other", "other"})},
      {"a repeated reason", with("reasons", JsonArray{"off_topic", "off_topic"})},
      {"a positive reason", with("reasons", JsonArray{"fast"})},
      {"no reasons",
       [] {
         JsonObject made = submission();
         made.erase("reasons");
         return made;
       }()},
      {"four images", with("images", JsonArray(4, jpegImage()))},
      {"an image with a third key",
       with("images", JsonArray{JsonObject{{"base64", ""}, {"mimeType", "image/jpeg"}, {"name", "x"}}})},
      {"a PNG picture", with("images", JsonArray{JsonObject{{"base64", "iVBORw0KGgo="}, {"mimeType", "image/png"}}})},
      {"a JPEG of 2049 by 10", with("images", JsonArray{jpegImage(2049, 10)})},
      {"8001 characters", with("details", std::string(8001, 'd'))},
      {"no dot after the at", with("email", "person@example")},
      {"255 characters", with("email", std::string(243, 'p') + "@example.com")},
      {"an earlier message", with("itemId", "early")},
      {"a turn the history lacks", with("turnId", "turn-gone")},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(answer(row.params), kFailed) << row.what;
    // The failure is the receipt's: the next prepare may begin again, in the same direction.
    EXPECT_EQ(answer(JsonObject{{"operation", "prepare"},
                                {"turnId", *row.params.at("turnId").ifString()},
                                {"itemId", *row.params.at("itemId").ifString()},
                                {"direction", "negative"}}),
              (text(JsonObject{{"status", "ready"}, {"email", ""}, {"direction", "negative"}})))
        << row.what;
    const auto events = analytics_->callsOf<testing::LoggedEvent>();
    ASSERT_FALSE(events.empty()) << row.what;
    EXPECT_EQ(events.back().name, "response_feedback_failed") << row.what;
    EXPECT_EQ(events.back().parameters.at("failure_stage"), Json("prepare")) << row.what;
    analytics_->clear();
  }
  EXPECT_EQ(records(), 0u);
}

}  // namespace
}  // namespace wayfern
