// Report forms answered against the account service stand-in's feedback routes, over loopback HTTPS,
// through the real feedback client and its receipts.
#include "app/bug_report/session/bug_report_session.hpp"

#include <gtest/gtest.h>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/bug_report/session/testing/grey_jpeg.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/testing/future_of_awaitable.hpp"
#include "foundation/text/base64.hpp"
#include "platform/in_memory_user_defaults.hpp"

namespace wayfern {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;
using stand_ins::AccountServiceStandIn;

ResponseFeedbackEnvironment testEnvironment() {
  return {"1.4.0", "140", "en", "12.5.0", "6.1.0-18-amd64", "x86_64", "production"};
}

Json jpegImage(int width = 64, int height = 48) {
  return JsonObject{{"base64", foundation::base64Encode(testing::greyJpegPicture(width, height))},
                    {"mimeType", "image/jpeg"}};
}

JsonObject submitRequest(JsonArray images = {}, JsonArray reasons = {"tools", "interface"}) {
  return JsonObject{{"operation", "submit"},
                    {"email", "  person@example.com\n"},
                    {"details", "\nThe window froze.  "},
                    {"reasons", std::move(reasons)},
                    {"images", std::move(images)}};
}

class BugReportSessionTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::waitForIdleReportingQueue(); }

  std::shared_ptr<BugReportSession> makeSession(std::optional<FailureFeedbackDraft> draft = std::nullopt,
                                                std::optional<std::string> threadID = std::nullopt) {
    return std::make_shared<BugReportSession>(
        BugReportSessionSetup{.source = threadID ? "conversation" : "settings",
                              .threadID = threadID,
                              .accounts = {CorvaneAccountCompositionFailure::environmentConfigurationMissing()},
                              .environment = testEnvironment(),
                              .draft = std::move(draft),
                              .key = BugReportSession::freshReceiptKey("settings")},
        feedback_);
  }

  JsonObject handle(BugReportSession& session, JsonObject request) {
    return foundation::testing::runToEnd(io_, session.handle(std::move(request)));
  }
  std::string statusOf(BugReportSession& session, JsonObject request) {
    const auto reply = handle(session, std::move(request));
    const std::string* status = foundation::findString(reply, "status");
    return status ? *status : "(none)";
  }
  std::size_t sentRecords() const { return service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath).size(); }

  testing::IdleReportingQueue idleBefore_;
  AccountServiceStandIn service_;
  testing::ScopedRecordingClient analytics_;
  platform::InMemoryUserDefaults defaults_;
  boost::asio::io_context io_;
  std::shared_ptr<MacOSResponseFeedback> feedback_ = std::make_shared<MacOSResponseFeedback>(
      io_.get_executor(), AccountServiceStandIn::webBaseURL(),
      testing::sessionReaching(service_, MacOSResponseFeedback::sessionConfiguration()), defaults_);
};

TEST_F(BugReportSessionTest, PrepareOffersTheDraftAndOperationsOtherThanSubmitReadTheStatus) {
  const FailureFeedbackDraft draft("account", "login.corvane", "HTTP status: 502", "en");
  const auto session = makeSession(draft);
  EXPECT_EQ(
      handle(*session, {{"operation", "prepare"}}),
      (JsonObject{
          {"status", "ready"}, {"email", ""}, {"initialDetails", draft.details}, {"initialCategory", "account"}}));
  EXPECT_EQ(handle(*session, {}), (JsonObject{{"status", "failed"}}));
  EXPECT_EQ(handle(*session, {{"operation", 3}}), (JsonObject{{"status", "failed"}}));
  // Nothing was sent yet: no receipt to read.
  EXPECT_EQ(statusOf(*session, {{"operation", "status"}}), "failed");
  EXPECT_EQ(statusOf(*session, {{"operation", "anything"}}), "failed");
  EXPECT_EQ(handle(*makeSession(), {{"operation", "prepare"}}),
            (JsonObject{{"status", "ready"}, {"email", ""}, {"initialDetails", ""}, {"initialCategory", ""}}));
}

TEST_F(BugReportSessionTest, ASubmittedReportUploadsItsPictureAndPostsOneRecordOnce) {
  const auto session = makeSession(std::nullopt, "thread-7");
  EXPECT_EQ(statusOf(*session, submitRequest({jpegImage()})), "submitted");
  EXPECT_TRUE(session->submitted());
  ASSERT_EQ(service_.requestsFor(AccountServiceStandIn::kFeedbackImagePath).size(), 1u);
  const auto records = service_.requestsFor(AccountServiceStandIn::kFeedbackRecordPath);
  ASSERT_EQ(records.size(), 1u);
  // The account service is unavailable: the report goes without a token.
  EXPECT_FALSE(records[0].header("Authorization").has_value());
  const auto body = foundation::readJson(records[0].body);
  ASSERT_TRUE(body.has_value());
  const std::string title = "Corvane Talvo \xE2\x80\x94 Bug report";
  EXPECT_EQ(*body->findString("email"), "person@example.com");
  EXPECT_EQ(*body->findString("title"), title);
  EXPECT_EQ(*body->findString("language"), "en");
  EXPECT_EQ(*body->findString("app_name"), "corvane_talvo_mac");
  EXPECT_EQ(*body->findString("app_version"), "1.4.0");
  EXPECT_EQ(
      *body->find("meta"),
      (Json(JsonObject{
          {"from", "talvo_mac_1.4.0"}, {"os_name", "Linux"}, {"os_version", "12.5.0"}, {"platform", "desktop"}})));
  const Json* data = body->find("data");
  EXPECT_EQ(*data->findString("type"), "Bug");
  EXPECT_EQ(*data->findString("files"), "https://localhost/feedback/image-1.jpg");
  EXPECT_EQ(*data->find("field")->findString("IssueTitle"), title);
  EXPECT_EQ(*data->find("field")->findString("Details"),
            "Issue categories: tools, interface\n\nThe window froze.\n\n--- Environment ---\n" +
                testEnvironment().diagnosticSummary() + "\nFeedback entry: conversation\nRuntime thread ID: thread-7");

  // Sent once: a second submit and a prepare read the stored outcome.
  EXPECT_EQ(statusOf(*session, submitRequest()), "submitted");
  EXPECT_EQ(statusOf(*session, {{"operation", "prepare"}}), "submitted");
  EXPECT_EQ(sentRecords(), 1u);
}

TEST_F(BugReportSessionTest, RefusedFormsSendNothingAndLeaveTheFormReadyAgain) {
  auto request = [](std::function<void(JsonObject&)> change) {
    JsonObject made = submitRequest();
    change(made);
    return made;
  };
  const JsonArray sevenReasons = {"account", "model_reply", "tools", "interface", "performance", "other", "account"};
  const struct {
    std::string what;
    JsonObject request;
    std::string failureCode;
  } rows[] = {
      {"no e-mail", request([](JsonObject& r) { r.erase("email"); }), "missingFields"},
      {"details not text", request([](JsonObject& r) { r["details"] = 5; }), "missingFields"},
      {"255 characters", request([](JsonObject& r) { r["email"] = std::string(243, 'a') + "@example.com"; }), "email"},
      {"space inside", request([](JsonObject& r) { r["email"] = "per son@example.com"; }), "email"},
      {"angle brackets", request([](JsonObject& r) { r["email"] = "<person@example.com>"; }), "email"},
      {"no dot after the at", request([](JsonObject& r) { r["email"] = "person@example"; }), "email"},
      {"blank details", request([](JsonObject& r) { r["details"] = " \n\t "; }), "details"},
      {"128001 characters", request([](JsonObject& r) { r["details"] = std::string(128'001, 'd'); }), "details"},
      {"four images", request([](JsonObject& r) { r["images"] = JsonArray(4, jpegImage()); }), "images"},
      {"images missing", request([](JsonObject& r) { r.erase("images"); }), "images"},
      {"image not an object", request([](JsonObject& r) { r["images"] = JsonArray{"x"}; }), "images"},
      {"reasons missing", request([](JsonObject& r) { r.erase("reasons"); }), "reasons"},
      {"eight reasons", request([&](JsonObject& r) {
         auto eight = sevenReasons;
         eight.push_back("tools");
         r["reasons"] = eight;
       }),
       "reasons"},
      {"a repeated reason", request([&](JsonObject& r) { r["reasons"] = sevenReasons; }), "reasons"},
      {"an unknown reason", request([](JsonObject& r) { r["reasons"] = JsonArray{"slow_broken"}; }), "reasons"},
      {"a PNG picture", request([](JsonObject& r) {
         r["images"] = JsonArray{JsonObject{{"base64", foundation::base64Encode(std::string_view("\x89PNG\r\n\x1a\n"))},
                                            {"mimeType", "image/png"}}};
       }),
       "imageEncoding"},
      {"too large a picture", request([](JsonObject& r) { r["images"] = JsonArray{jpegImage(2049, 10)}; }),
       "imageEncoding"},
  };
  for (const auto& row : rows) {
    const auto session = makeSession();
    EXPECT_EQ(statusOf(*session, row.request), "failed") << row.what;
    EXPECT_FALSE(session->submitted()) << row.what;
    EXPECT_EQ(statusOf(*session, {{"operation", "status"}}), "failed") << row.what;
    EXPECT_EQ(statusOf(*session, {{"operation", "prepare"}}), "ready") << row.what;
    const auto events = analytics_->callsOf<testing::LoggedEvent>();
    ASSERT_FALSE(events.empty()) << row.what;
    EXPECT_EQ(events.back().name, "bug_report_failed") << row.what;
    EXPECT_EQ(events.back().parameters.at("failure_stage"), Json("prepare"));
    const std::string* code = events.back().parameters.at("failure_code").ifString();
    ASSERT_NE(code, nullptr);
    EXPECT_NE(code->find(row.failureCode), std::string::npos) << row.what << ": " << *code;
    analytics_->clear();
  }
  EXPECT_EQ(sentRecords(), 0u);

  // The limits themselves pass, and no reason at all is a choice.
  const auto session = makeSession();
  JsonObject longest = submitRequest({jpegImage(2048, 16), jpegImage(), jpegImage()}, {});
  longest["details"] = std::string(128'000, 'd');
  longest["email"] = std::string(242, 'a') + "@example.com";
  EXPECT_EQ(statusOf(*session, longest), "submitted");
}

TEST_F(BugReportSessionTest, ASubmissionLeftUnfinishedByAnotherRunIsNeverSentAgain) {
  const auto session = makeSession();
  ASSERT_TRUE(foundation::testing::runToEnd(
      io_, feedback_->beginSubmission(session->key(), ResponseFeedbackDirection::negative)));
  EXPECT_EQ(statusOf(*session, {{"operation", "prepare"}}), "busy");
  EXPECT_EQ(statusOf(*session, submitRequest()), "busy");

  // The next run of the application finds the pending receipt.
  auto later = std::make_shared<MacOSResponseFeedback>(
      io_.get_executor(), AccountServiceStandIn::webBaseURL(),
      testing::sessionReaching(service_, MacOSResponseFeedback::sessionConfiguration()), defaults_);
  const auto shared = std::make_shared<BugReportSession>(
      BugReportSessionSetup{.source = "settings",
                            .threadID = std::nullopt,
                            .accounts = {CorvaneAccountCompositionFailure::environmentConfigurationMissing()},
                            .environment = testEnvironment(),
                            .draft = std::nullopt,
                            .key = session->key()},
      later);
  EXPECT_EQ(statusOf(*shared, {{"operation", "prepare"}}), "unknown");
  EXPECT_EQ(statusOf(*shared, submitRequest()), "unknown");
  EXPECT_EQ(sentRecords(), 0u);
}

}  // namespace
}  // namespace wayfern
